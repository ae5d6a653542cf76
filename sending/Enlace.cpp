/*
 * Wraps one ADO command so that the same SQL text can be run repeatedly with fresh values, either
 * for a count of affected rows or for a recordset.
 */
#include "Enlace.h"

#include "db/DB_Dll.h"
#include "db/SqlText.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Parameter.h"
#include "platform/ado/Recordset.h"

namespace envio {

Sentencia::Sentencia(ado::Connection &cnn, const QString &texto) : m_texto(texto)
{
    m_comando.setActiveConnection(&cnn);
    m_comando.setCommandText(texto);
}

void Sentencia::enlazar(const Valores &valores)
{
    // Makes the parameter list fit the values: surplus ones are deleted from the end, existing
    // ones updated, missing ones appended. Going from three values to two drops index 2 and reuses
    // 0 and 1.
    ado::Parameters &parametros = m_comando.Parameters();
    while (parametros.Count() > int(valores.size()))
        parametros.Delete(parametros.Count() - 1);
    for (size_t i = 0; i < valores.size(); ++i) {
        // Taken again on every call, as the same position may hold another kind of value next
        // time.
        const ado::DataTypeEnum tipo = ado::parameterTypeOf(valores[i]);
        if (int(i) < parametros.Count()) {
            parametros.Item(int(i)).setType(tipo);
            parametros.Item(int(i)).setValue(valores[i]);
        } else {
            parametros.Append(
                m_comando.CreateParameter(QStringLiteral("p%1").arg(i + 1), tipo, ado::adParamInput, 0, valores[i]));
        }
    }
}

long Sentencia::ejecutar(const Valores &valores)
{
    enlazar(valores);
    long afectadas = 0;
    m_comando.Execute(&afectadas);
    return afectadas;
}

std::shared_ptr<ado::Recordset> Sentencia::abrir(const Valores &valores)
{
    enlazar(valores);
    return m_comando.Execute();
}

QString paraUsuario(const DB_Dll &db, const QString &sentencia)
{
    return db::sqltext::replaceNoCase(db.SS_TSinonimos(sentencia), QStringLiteral("@ADMIN_"), QString());
}

} // namespace envio
