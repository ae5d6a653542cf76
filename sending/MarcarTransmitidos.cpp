#include "MarcarTransmitidos.h"

#include "Enlace.h"
#include "ReglasEnvio.h"

#include "db/DB_Dll.h"
#include "platform/Logger.h"
#include "platform/ado/Recordset.h"

#include <optional>

namespace envio {

namespace {

// The tables stamped with one statement each, in order; "@ADMIN_" names the table itself.
const char *const kTablas[] = {
    "V_TA_UNIDAD",          "V_TA_RUBROS",    "V_TA_TIPOARTICULO",  "V_TA_POLITICAPRECIOS", "V_TA_PERCEPCION",
    "@ADMIN_V_TA_FAMILIAS", "V_MA_INSUMOS",   "V_MA_INSUMOSTAREAS", "V_TA_TARIFAFLETE",     "@ADMIN_MA_CUENTAS",
    "MA_CUENTASADIC",       "TA_ESTADOS",     "TA_PAISES",          "TA_TIPODOCUMENTO",     "TA_CONDIVA",
    "V_TA_CPRA_VTA",        "V_TA_CATEGORIA", "V_TA_VENDEDORES",    "V_TA_MOTIVOCPRA",      "V_TA_MOTIVOVTA",
    "@ADMIN_V_TA_DEPOSITO", "V_TA_TAREAS",    "V_TA_TECNICOS",      "V_MA_PRECIOSCAB",
};

const QString kSinEnviar = QStringLiteral(" WHERE (TRANSMISION = 0 OR TRANSMISION IS NULL)");

bool soloDigitos(const QString &texto)
{
    if (texto.isEmpty() || texto.size() > 9)
        return false;
    for (const QChar c : texto) {
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    }
    return true;
}

// One statement; its failure is logged and the stamping goes on.
bool ejecutar(Sentencia &sentencia, const Valores &valores, Marcado &marcado)
{
    try {
        sentencia.ejecutar(valores);
        return true;
    } catch (const platform::RuntimeError &error) {
        ++marcado.fallidas;
        platform::logger().warning(
            QStringLiteral("No se marcó como enviada: %1 (%2)").arg(sentencia.texto(), error.Description()));
        return false;
    }
}

std::optional<platform::Variant> leerNumero(const std::function<QString()> &numero)
{
    const QString texto = numero();
    if (!soloDigitos(texto))
        return std::nullopt;
    return platform::Variant(texto.toLongLong());
}

// The rows stamped one by one, each by its key: the articles, the prices.
struct FilasAMarcar {
    QString fase;       // the caption while the rows are read
    QString porFila;    // the caption of each row: "<...> (%1 de %2)"
    QString consulta;   // the unsent rows' keys
    Valores parametros; // bound to `consulta`
    QString marca;      // the UPDATE: the number, then the keys in `claves`' order
    QStringList claves;
};

// Stamps the rows and counts them into `marcadas`; false when the number stopped being one.
bool marcarFilas(DB_Dll &db, const FilasAMarcar &filas, const std::function<QString()> &numero, VistaEnvio &vista,
                 long &marcadas, Marcado &marcado)
{
    vista.actualizando(filas.fase);
    vista.atender();
    Sentencia consulta(db.gCnn, filas.consulta);
    const std::shared_ptr<ado::Recordset> rs = consulta.abrir(filas.parametros);
    Sentencia marcar(db.gCnn, filas.marca);
    const long total = rs->RecordCount();
    for (long i = 1; !rs->EOF(); rs->MoveNext(), ++i) {
        vista.atender();
        vista.avance(double(i) * 100.0 / double(total));
        vista.actualizando(filas.porFila.arg(i).arg(total));
        const auto n = leerNumero(numero);
        if (!n)
            return false;
        Valores valores{*n};
        for (const QString &clave : filas.claves)
            valores.push_back(rs->value(clave));
        if (ejecutar(marcar, valores, marcado))
            ++marcadas;
    }
    return true;
}

} // namespace

platform::Result<Marcado> MarcarTransmitidos(DB_Dll &db, const std::function<QString()> &numero, const QString &idLista,
                                             VistaEnvio &vista)
{
    Marcado marcado;
    const auto sinNumero = [&] {
        return platform::Result<Marcado>::failure(
            QStringLiteral("El número de transmisión \"%1\" no es un número: no se marcó ninguna fila").arg(numero()));
    };
    vista.actualizando(QStringLiteral("Actualizando Transmisión "));
    for (const char *nombre : kTablas) {
        const auto n = leerNumero(numero);
        if (!n)
            return sinNumero();
        Sentencia s(db.gCnn,
                    paraUsuario(db,
                                QStringLiteral("UPDATE ") + QLatin1String(nombre)
                                    + QStringLiteral(" SET TRANSMISION = ?") + kSinEnviar));
        if (ejecutar(s, {*n}, marcado))
            ++marcado.tablas;
        vista.atender();
    }

    const QString porFilaArticulos = QStringLiteral("Actualizando Transmisión de Artículos (%1 de %2)");
    const FilasAMarcar articulos{
        QStringLiteral("Actualizando Transmisión de Artículos"),
        porFilaArticulos,
        QStringLiteral("SELECT  IDARTICULO FROM V_MA_ARTICULOS") + kSinEnviar,
        {},
        QStringLiteral("UPDATE V_MA_ARTICULOS SET DESDETRIGGER = 1, TRANSMISION = ? WHERE idarticulo = ?"),
        {QStringLiteral("IDARTICULO")}};
    if (!marcarFilas(db, articulos, numero, vista, marcado.articulos, marcado))
        return sinNumero();

    const bool conLista = !idLista.trimmed().isEmpty();
    // Each price row shows the articles' row caption; only the phase's caption names the prices.
    const FilasAMarcar precios{
        QStringLiteral("Actualizando Transmisión de Precios"),
        porFilaArticulos,
        QStringLiteral("SELECT  IDARTICULO, IDLISTA FROM V_MA_PRECIOS") + kSinEnviar
            + (conLista ? QStringLiteral(" AND IDLISTA = ?") : QString()),
        conLista ? Valores{platform::Variant(listaAlineada(idLista))} : Valores{},
        QStringLiteral(
            "UPDATE V_MA_PRECIOS SET DESDETRIGGER = 1, TRANSMISION = ? WHERE idlista = ? and idarticulo = ?"),
        {QStringLiteral("IDLISTA"), QStringLiteral("IDARTICULO")}};
    if (!marcarFilas(db, precios, numero, vista, marcado.precios, marcado))
        return sinNumero();
    return marcado;
}

} // namespace envio
