/*
 * Statement text goes in with its values, and the matching prepared command comes out of a
 * two-level cache, is run, and has its result reduced to a count, a yes or no, or rows. Both run
 * paths meet in comando(), which looks in the small ring m_recientes before the map m_comandos.
 * The map owns the commands and the ring only points at them, so whatever drops a command must
 * clear its ring entries too. Savepoint statements bypass the cache and run directly on the
 * connection.
 */
#include "EscritorFilas.h"

#include "db/SqlText.h"
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Parameter.h"
#include "platform/ado/Recordset.h"

#include <iterator>

namespace recepcion {

QString literal(const platform::Variant &valor)
{
    using Kind = platform::Variant::Kind;
    switch (valor.kind()) {
    case Kind::Empty:
    case Kind::Null:
        return QStringLiteral("NULL");
    case Kind::Bool:
        return valor.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Int:
        return QString::number(valor.toInt64());
    case Kind::Double:
        return db::sqltext::plainNumber(valor.toDouble());
    case Kind::DateTime:
        // Fractions of a second are dropped by this format.
        return QLatin1Char('\'') + valor.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
            + QLatin1Char('\'');
    default:
        return QLatin1Char('\'') + db::sqltext::escapeQuotes(valor.toString()) + QLatin1Char('\'');
    }
}

EscritorFilas::EscritorFilas(ado::Connection &cnn) : m_cnn(cnn), m_guarda(!cnn.traits().failedStatementUndoneAlone()) {}

EscritorFilas::~EscritorFilas() = default;

void EscritorFilas::descartar()
{
    // Emptied along with the map, since these entries would otherwise point at destroyed commands.
    for (Reciente &r : m_recientes)
        r = Reciente{};
    m_comandos.clear();
}

void EscritorFilas::descartar(const QString &sentencia)
{
    // Compared by text, not address: equal texts held in different buffers can fill several
    // entries for one command.
    for (Reciente &r : m_recientes)
        if (r.sentencia == sentencia)
            r = Reciente{};
    m_comandos.erase(sentencia);
}

void EscritorFilas::guardar(const QString &punto) { m_cnn.Execute(m_cnn.traits().savepointStatement(punto)); }

void EscritorFilas::volver(const QString &punto)
{
    // The savepoint still exists after the rollback, hence the release that follows.
    m_cnn.Execute(m_cnn.traits().rollbackToSavepointStatement(punto));
    soltar(punto);
}

void EscritorFilas::soltar(const QString &punto)
{
    // An empty statement means the engine has no release to run.
    if (const QString sql = m_cnn.traits().releaseSavepointStatement(punto); !sql.isEmpty())
        m_cnn.Execute(sql);
}

QString EscritorFilas::texto(const QString &sentencia, const Valores &valores)
{
    // Two marks give three parts, so "A = ? AND B = ?" with 1 and Null becomes "A = 1 AND B =
    // NULL". Values beyond the marks are ignored.
    const QStringList partes = sentencia.split(QLatin1Char('?'));
    QString out = partes.first();
    for (size_t i = 0; i < valores.size() && qsizetype(i) + 1 < partes.size(); ++i)
        out += literal(valores[i]) + partes[qsizetype(i) + 1];
    return out;
}

template <typename ValorEn>
ado::Command &EscritorFilas::comando(const QString &sentencia, size_t valores, ValorEn valorEn)
{
    for (const Reciente &r : m_recientes)
        if (r.comando && r.sentencia.constData() == sentencia.constData() && r.sentencia.size() == sentencia.size())
            return *r.comando;
    // Rehashing the map doesn't move its elements, and the command is on the heap, so pointers
    // kept in the ring stay good.
    std::unique_ptr<ado::Command> &guardado = m_comandos[sentencia];
    if (!guardado) {
        guardado = std::make_unique<ado::Command>();
        guardado->setActiveConnection(&m_cnn);
        guardado->setCommandText(sentencia);
        guardado->setPrepared(true);
        guardado->setCommandTimeout(m_cnn.CommandTimeout());
        // Parameter types are fixed here by the first row's values; later runs reuse them.
        for (size_t i = 0; i < valores; ++i)
            guardado->Parameters().Append(
                guardado->CreateParameter(QStringLiteral("p%1").arg(i), ado::parameterTypeOf(valorEn(i))));
    }
    // Only a ring miss gets here, so entries are replaced in order of arrival, not of use: after
    // slot 15 comes slot 0.
    m_recientes[m_proximoReciente] = Reciente{sentencia, guardado.get()};
    m_proximoReciente = (m_proximoReciente + 1) % std::size(m_recientes);
    return *guardado;
}

std::shared_ptr<ado::Recordset> EscritorFilas::ejecutaComando(const QString &sentencia, const Valores &valores,
                                                              long *afectadas)
{
    ado::Command &c =
        comando(sentencia, valores.size(), [&](size_t i) -> const platform::Variant & { return valores[i]; });
    return c.Execute(valores, afectadas);
}

long EscritorFilas::ejecuta(const QString &sentencia, const std::vector<const platform::Variant *> &valores)
{
    ado::Command &c =
        comando(sentencia, valores.size(), [&](size_t i) -> const platform::Variant & { return *valores[i]; });
    // Stays -1 if the execution reports no count.
    long afectadas = -1;
    c.Execute(valores, &afectadas);
    return afectadas;
}

long EscritorFilas::ejecuta(const QString &sentencia, const Valores &valores)
{
    long afectadas = -1;
    ejecutaComando(sentencia, valores, &afectadas);
    return afectadas;
}

bool EscritorFilas::hayFila(const QString &sentencia, const Valores &valores)
{
    auto rs = ejecutaComando(sentencia, valores, nullptr);
    // The state is tested before EOF, so a missing or closed recordset counts as no row.
    return rs && rs->State() == ado::adStateOpen && !rs->EOF();
}

std::vector<Valores> EscritorFilas::filas(const QString &sentencia, const Valores &valores)
{
    auto rs = ejecutaComando(sentencia, valores, nullptr);
    return rs ? rs->GetRows() : std::vector<Valores>{};
}

} // namespace recepcion
