// Accounting entries (MV_ASIENTOS): the lines of one entry (same PERIODO, TIPO_REG,
// MES_OPERATIVO and NUMERO ASIENTO, one after the other) are written together in one
// transaction, each replacing the stored row of its key; a failed entry rejects all its
// lines. An entry refused for want of its fiscal calendar offers to create the calendar,
// after which the program ends. (The voucher actions of V_MV_CPTEACCIONES, whose lines
// delete the accounting row they name, are written in groups as rows are.)

#include "ErroresRecepcion.h"
#include "EscritorGrupo.h"
#include "GrupoTransaccion.h"
#include "ImportadorInterno.h"
#include "PreparadorLineas.h"
#include "Transaccion.h"

#include "package/Format.h"

#include "core/Rutinas.h"
#include "db/DB_Dll.h"
#include "platform/Logger.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Types.h"
#include "platform/ui/Operator.h"

namespace recepcion {

namespace {

const QString kCRLF = QStringLiteral("\r\n");

QString campo(const QStringList &campos, int pos)
{
    return pos >= 0 && pos < campos.size() ? campos[pos].trimmed() : QString();
}

} // namespace

QString sentenciaCalendario(int anio)
{
    return QStringLiteral("EXEC VK_CREACALENDARIO '01/01/%1','31/12/%1'").arg(anio);
}

void ImportadorTabla::agregarAsiento(const QStringList &campos, const QString &linea)
{
    const PlanTabla &p = *m_plan;
    const QString clave = QStringList{campo(campos, p.posicion(QStringLiteral("PERIODO"))),
                                      campo(campos, p.posicion(QStringLiteral("TIPO_REG"))),
                                      campo(campos, p.posicion(QStringLiteral("MES_OPERATIVO"))),
                                      campo(campos, p.posicion(QStringLiteral("NUMERO ASIENTO")))}
                              .join(QLatin1Char(','));
    if (m_asiento && m_asiento->clave.compare(clave, Qt::CaseInsensitive) != 0)
        cerrarAsiento();
    if (!m_asiento) {
        m_asiento = std::make_unique<Asiento>();
        m_asiento->clave = clave;
    }
    m_asiento->fecha = campo(campos, p.posicion(QStringLiteral("FECHA")));
    QString motivo;
    m_asiento->lineas.push_back(PreparadorLineas::lineaDeAsiento(p, campos, linea, m_linea, motivo));
    m_asiento->rechazos << motivo;
}

void ImportadorTabla::cerrarAsiento()
{
    if (!m_asiento)
        return;
    std::unique_ptr<Asiento> asiento = std::move(m_asiento);
    const SalidaGrupo salida{m_ctx.errores, m_ctx.estado, m_plan};
    auto rechazarTodo = [&](const QString &motivo) {
        for (size_t i = 0; i < asiento->lineas.size(); ++i) {
            const QString propio = asiento->rechazos[qsizetype(i)];
            salida.rechazo(asiento->lineas[i].linea, propio.isEmpty() ? motivo : propio, asiento->lineas[i].texto);
        }
    };
    const qsizetype malas = asiento->rechazos.size() - asiento->rechazos.count(QString());
    if (malas > 0) {
        rechazarTodo(QStringLiteral("otra línea del mismo asiento fue rechazada"));
        return;
    }
    ado::Connection &cnn = m_ctx.db.gCnn;
    QStringList nombres;
    for (const TerminoClave &t : m_plan->regla->claves)
        nombres << nombreSql(t.columna) + QStringLiteral(" = ?");
    const QString borrar = QStringLiteral("DELETE FROM MV_ASIENTOS WHERE ") + nombres.join(QStringLiteral(" AND "));
    try {
        Transaccion transaccion(cnn);
        for (const Operacion &op : asiento->lineas)
            m_escritor->reemplazar(op, borrar);
        transaccion.confirmar();
    } catch (const platform::RuntimeError &e) {
        // the rollback left the connection's errors, which tell this failure
        const bool integridad = e.Number() == ado::errnum::IntegrityViolation && !cnn.errors().isEmpty()
            && cnn.errors().Item(0).NativeError == ado::native::ConstraintConflict;
        rechazarTodo(motivoDe(e, cnn.errors()));
        if (integridad && !asiento->fecha.isEmpty())
            preguntarCalendario(asiento->fecha);
    }
}

// A missing fiscal calendar: the operator may create it now; the program ends either way.
void ImportadorTabla::preguntarCalendario(const QString &fecha)
{
    const std::optional<QDateTime> dia = package::readDate(fecha);
    if (!dia)
        return;
    const QString anio = QString::number(dia->date().year());
    m_ctx.errores.vaciar();
    const int respuesta = platform::msgBox(
        QStringLiteral("Debe crear el calendario para el año ") + anio
            + QStringLiteral(" y volver a realizar la recepción") + kCRLF + QStringLiteral("¿Desea crearlo ahora?"),
        platform::vbYesNo | platform::vbCritical, QStringLiteral("Aviso al Usuario"));
    if (respuesta == platform::vbYes) {
        if (m_ctx.db.EjecutaConsultaSQL(sentenciaCalendario(dia->date().year())))
            platform::msgBox(QStringLiteral("El calendario para el año ") + anio
                                 + QStringLiteral(" se ha creado con éxito.")
                                 + QStringLiteral("Deberá ejecutar nuevamente la recepción para tomar los cambios."),
                             platform::vbInformation, QStringLiteral("Aviso al Usuario"));
        else
            platform::logger().error(QStringLiteral("No se pudo crear el calendario del año ") + anio);
    }
    m_ctx.estado.FinalizarPrograma = true;
}

} // namespace recepcion
