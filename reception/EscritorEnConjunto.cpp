#include "EscritorEnConjunto.h"

#include "platform/ado/Connection.h"
#include "platform/ado/Engine.h"
#include "platform/ado/RowArrays.h"
#include "platform/ado/Types.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace recepcion {

namespace {

// Keys looked up in one statement: few enough that the engine reads them through the key's
// index, whatever the table's size, rather than scan the table once for all of them.
constexpr size_t kMaxClaves = 200;

// The savepoint of a batch of rows.
const QString kPuntoLote = QStringLiteral("vk_lote");

// A key as the database compares it: text without regard to case or trailing blanks, numbers
// by their value.
QString claveComparable(const Valores &clave, const QList<TerminoClave> &terminos)
{
    QString out;
    for (size_t i = 0; i < clave.size(); ++i) {
        const platform::Variant &v = clave[i];
        if (v.isNull()) {
            out += QStringLiteral("\x01");
        } else if (qsizetype(i) < terminos.size() && !terminos[qsizetype(i)].texto) {
            // whole numbers by every digit (a double would join ...992 and ...993)
            const double x = v.toDouble();
            out += v.kind() == platform::Variant::Kind::Int   ? QString::number(v.toInt64())
                : x == std::trunc(x) && std::fabs(x) < 9.2e18 ? QString::number(qint64(x))
                                                              : QString::number(x, 'g', 17);
        } else {
            QString t = v.toString();
            while (t.endsWith(QLatin1Char(' ')))
                t.chop(1);
            out += t.toUpper();
        }
        out += QChar(0x1F);
    }
    return out;
}

// A whole number of a number column goes as a double, so that the kinds bound to a
// multi-row statement stay the same from row to row (each new mix would be a new statement
// to prepare); the column stores the same value.
platform::Variant valorEnConjunto(const platform::Variant &v)
{
    return v.kind() == platform::Variant::Kind::Int ? platform::Variant(v.toDouble()) : v;
}

// The marker of a key value compared with its column. A text key goes as VARCHAR: compared
// with a value of a wider text type (as a bound text can reach PostgreSQL), the engine would
// convert the column instead and read the whole table rather than its key's index.
QString marcaClave(const TerminoClave &termino, const ColumnaLocal &columna)
{
    if (!termino.texto)
        return QStringLiteral("?");
    return QStringLiteral("CAST(? AS VARCHAR(%1))").arg(columna.largo > 0 ? columna.largo : 8000);
}

// The positions 0..n-1 grouped by the column set each one writes, in the order the sets first
// come: one multi-row statement serves each group.
template <typename ColumnasDe> std::vector<std::vector<size_t>> porColumnas(size_t n, ColumnasDe columnasDe)
{
    std::vector<std::vector<size_t>> grupos;
    std::unordered_map<std::vector<int>, size_t, HashColumnas> grupoDe;
    for (size_t i = 0; i < n; ++i) {
        const std::vector<int> &columnas = columnasDe(i);
        auto it = grupoDe.find(columnas);
        if (it == grupoDe.end()) {
            it = grupoDe.emplace(columnas, grupos.size()).first;
            grupos.emplace_back();
        }
        grupos[it->second].push_back(i);
    }
    return grupos;
}

} // namespace

EscritorEnConjunto::EscritorEnConjunto(ado::Connection &cnn, EscritorFilas &filas, bool soloAltas)
    : EscritorGrupo(filas, soloAltas), m_cnn(cnn), m_motor(cnn.traits())
{}

EscritorEnConjunto::~EscritorEnConjunto() = default;

void EscritorEnConjunto::empezarTabla(std::shared_ptr<const PlanTabla> plan)
{
    for (auto &deUnUso : m_arreglos)
        deUnUso.clear();
    EscritorGrupo::empezarTabla(std::move(plan));
}

// The array statements of one use over `columnas` of the table in hand; null where the engine
// binds no arrays or a column's type has no array form.
ado::RowArrays *EscritorEnConjunto::arreglos(Uso uso, const std::vector<int> &columnas)
{
    if (!m_motor.arrays)
        return nullptr;
    auto &deUnUso = m_arreglos[size_t(uso)];
    auto it = deUnUso.find(columnas);
    if (it == deUnUso.end()) {
        QStringList nombres;
        for (int c : columnas)
            nombres << plan().local->columna(c).nombre;
        auto a = std::make_unique<ado::RowArrays>(m_cnn, plan().local->nombre(), nombres);
        it = deUnUso.emplace(columnas, a->usable() ? std::move(a) : nullptr).first;
    }
    return it->second.get();
}

size_t EscritorEnConjunto::escribir(std::vector<Operacion> &ops, size_t desde, bool cierre, Conteo &conteo)
{
    if (cierre) {
        escribirPendientes(ops, desde, ops.size(), conteo);
        return ops.size();
    }
    if (ops.empty() || ops.back().tipo == Operacion::Tipo::Fila)
        return desde;                                       // rows wait for the group's end
    escribirPendientes(ops, desde, ops.size() - 1, conteo); // the rows before it go first
    escribirAislada(ops.back(), conteo);
    return ops.size();
}

// Rows written with statements of many (`enConjunto`, given their positions in the caller's
// list) so that a row the database refuses costs about itself: a statement that fails is
// undone and its rows are written again by halves, down to the row that fails on its own,
// which is written alone (escribirAislada: looked up, then inserted or updated, or rejected
// with the database's reason). The rows of each statement that succeeds count in `cuenta`.
void EscritorEnConjunto::escribirPorMitades(std::span<const size_t> filas, const EnConjunto &enConjunto,
                                            const OperacionDe &operacion, long Conteo::*cuenta, Conteo &conteo,
                                            bool partida)
{
    if (filas.empty())
        return;
    if (!(partida && filas.size() == 1) && intentar([&] { enConjunto(filas); })) {
        conteo.*cuenta += long(filas.size());
        return;
    }
    if (filas.size() == 1) {
        Operacion &op = operacion(filas.front());
        if (!escribirAislada(op, conteo))
            m_rechazadas.push_back({&op, rechazoPropio()});
        return;
    }
    const size_t mitad = filas.size() / 2;
    escribirPorMitades(filas.first(mitad), enConjunto, operacion, cuenta, conteo, true);
    escribirPorMitades(filas.subspan(mitad), enConjunto, operacion, cuenta, conteo, true);
}

// A row the lookup found and the update's join missed (keys the engine compares otherwise than
// the lookup's): its rows are written again, down to one at a time.
void EscritorEnConjunto::verificarActualizadas(long filas, long afectadas) const
{
    if (afectadas >= 0 && afectadas < filas)
        throw platform::RuntimeError(ado::errnum::CommandFailed,
                                     QStringLiteral("La actualización de %1 filas de %2 cambió %3.")
                                         .arg(filas)
                                         .arg(plan().local->nombre())
                                         .arg(afectadas),
                                     QStringLiteral("ImportarTabla"));
}

// Bound values of one statement, and rows of one multi-row statement: within what the
// engine takes.
size_t EscritorEnConjunto::filasPorSentencia(size_t columnas) const
{
    const size_t filas = size_t(m_motor.maxValuesRows);
    const size_t parametros = size_t(m_motor.maxParameters);
    return std::max<size_t>(1, std::min(filas, parametros / std::max<size_t>(1, columnas)));
}

// The group's rows not written yet, from `desde` up to `fin`, in batches of distinct keys.
void EscritorEnConjunto::escribirPendientes(std::vector<Operacion> &ops, size_t desde, size_t fin, Conteo &conteo)
{
    const PlanTabla &p = plan();
    if (desde == 0 && desde < fin) {
        // A prepared lookup planned while the table was small, for a table that grows under
        // the import: the group's lookups are to go by the keys' indexes (see existentes()).
        if (const QString pista = m_motor.indexLookupHint(); !pista.isEmpty())
            m_cnn.Execute(pista);
    }
    while (desde < fin) {
        QSet<QString> distintas;
        std::vector<QString> claves; // of the batch's rows, in their order
        size_t hasta = desde;
        for (; hasta < fin && ops[hasta].tipo == Operacion::Tipo::Fila; ++hasta) {
            QString clave = claveComparable(ops[hasta].clave, p.regla->claves);
            if (distintas.contains(clave))
                break;
            distintas.insert(clave);
            claves.push_back(std::move(clave));
        }
        if (hasta == desde) { // not a row: written when it came
            ++desde;
            continue;
        }
        escribirLote(ops, desde, claves, conteo);
        desde = hasta;
    }
}

// Rows of distinct keys (`claves`, as claveComparable() gives them) from `desde` on: which
// exist, then the new ones inserted and the others updated (escritoEnConjunto). A batch whose
// lookup failed, or whose rows the order of their lines may decide, is written again by halves
// in the order of its lines, as one row at a time would, down to one row.
void EscritorEnConjunto::escribirLote(std::vector<Operacion> &ops, size_t desde, std::span<const QString> claves,
                                      Conteo &conteo, bool partido)
{
    if (partido && claves.size() == 1) {
        escribirAislada(ops[desde], conteo);
        return;
    }
    std::vector<bool> existe;
    if (intentar([&] { existe = existentes(ops, desde, claves); }) && escritoEnConjunto(ops, desde, existe, conteo))
        return;
    if (claves.size() == 1) {
        escribirAislada(ops[desde], conteo);
        return;
    }
    const size_t mitad = claves.size() / 2;
    escribirLote(ops, desde, claves.first(mitad), conteo, true);
    escribirLote(ops, desde + mitad, claves.subspan(mitad), conteo, true);
}

// The batch's rows from `desde` written set-wise under a savepoint of their own (taken after the
// lookup, which begins SQL Server's transaction), `existe` telling which the table holds. A
// statement the database refuses costs its rows alone (escribirPorMitades). But a row refused
// for what other rows hold (a unique value, a reference) may owe it to the order the statements
// took, where one row at a time might have refused another: then the batch goes back to its
// savepoint, nothing of it written, and the answer is false.
bool EscritorEnConjunto::escritoEnConjunto(std::vector<Operacion> &ops, size_t desde, const std::vector<bool> &existe,
                                           Conteo &conteo)
{
    const size_t marca = m_rechazadas.size();
    const Conteo antes = conteo;
    m_filas.guardar(kPuntoLote);
    escribirEnConjunto(ops, desde, existe, conteo);
    const auto rechazadas = std::span(m_rechazadas).subspan(marca);
    const bool enOrden =
        std::any_of(rechazadas.begin(), rechazadas.end(), [](const Rechazada &r) { return !r.propia; });
    if (enOrden) {
        for (const Rechazada &r : rechazadas) {
            r.op->tipo = Operacion::Tipo::Fila;
            r.op->motivo.clear();
        }
        m_filas.volver(kPuntoLote);
        conteo = antes;
    } else {
        m_filas.soltar(kPuntoLote);
    }
    m_rechazadas.resize(marca);
    return !enOrden;
}

// The batch's rows from `desde` written set-wise, `existe` telling which the table holds: the
// new ones inserted and the others updated.
void EscritorEnConjunto::escribirEnConjunto(std::vector<Operacion> &ops, size_t desde, const std::vector<bool> &existe,
                                            Conteo &conteo)
{
    const PlanTabla &p = plan();
    const size_t hasta = desde + existe.size();
    std::vector<Operacion *> nuevas;
    std::vector<Cambio> cambios;
    for (size_t i = desde; i < hasta; ++i) {
        Operacion &op = ops[i];
        if (!existe[i - desde]) {
            nuevas.push_back(&op);
            continue;
        }
        if (m_soloAltas)
            continue;
        Cambio cambio{&op, {}, {}};
        for (size_t c = 0; c < op.columnas.size(); ++c) {
            if (!p.esClave(op.columnas[c])) {
                cambio.columnas.push_back(op.columnas[c]);
                cambio.valores.push_back(valorEnConjunto(op.valores[c]));
            }
        }
        if (cambio.columnas.empty()) { // found, and nothing to change
            ++conteo.modificaciones;
            continue;
        }
        cambio.valores.insert(cambio.valores.end(), op.clave.begin(), op.clave.end());
        cambios.push_back(std::move(cambio));
    }
    m_escritasTabla += long(nuevas.size());
    insertarLote(std::move(nuevas), conteo);
    actualizarLote(std::move(cambios), conteo);
}

// Per row of the batch, whether the table holds its key.
std::vector<bool> EscritorEnConjunto::existentes(const std::vector<Operacion> &ops, size_t desde,
                                                 std::span<const QString> claves)
{
    const size_t hasta = desde + claves.size();
    const PlanTabla &p = plan();
    const size_t terminos = p.columnaClave.size();
    // A lookup prepared while the table was small keeps a plan that reads the table whole
    // (the engine plans a prepared statement once for all its runs): once the rows written
    // have doubled since, the lookups are prepared, and planned, again.
    if (m_tablaBusquedas != p.tabla) {
        m_tablaBusquedas = p.tabla;
        m_busquedas.clear();
        m_escritasTabla = m_escritasAlPreparar = 0;
    }
    if (m_escritasTabla > 2 * std::max(m_escritasAlPreparar, long(kMaxClaves))) {
        for (const QString &sql : std::as_const(m_busquedas))
            m_filas.descartar(sql);
        m_busquedas.clear();
        if (ado::RowArrays *a = arreglos(Uso::Busqueda, p.columnaClave))
            a->forget();
        m_escritasAlPreparar = m_escritasTabla;
    }
    QSet<QString> halladas;
    const size_t porSentencia = std::min(kMaxClaves, filasPorSentencia(terminos));
    for (size_t i = hallarEnArreglos(ops, desde, hasta, halladas) ? hasta : desde; i < hasta; i += porSentencia) {
        const size_t n = std::min(porSentencia, hasta - i);
        Valores valores;
        valores.reserve(n * terminos);
        for (size_t k = 0; k < n; ++k) {
            const Valores &clave = ops[i + k].clave;
            valores.insert(valores.end(), clave.begin(), clave.end());
        }
        const QString sql = sentenciaBusqueda(n);
        m_busquedas.insert(sql);
        for (const Valores &fila : m_filas.filas(sql, valores))
            halladas.insert(claveComparable(fila, p.regla->claves));
    }
    std::vector<bool> existe;
    existe.reserve(claves.size());
    for (const QString &clave : claves)
        existe.push_back(halladas.contains(clave));
    return existe;
}

// The keys of the rows from `desde` to `hasta` that the table holds, looked up in one
// statement of arrays; false, finding nothing, where the engine binds no arrays or a key is
// no value its column stores as it is.
bool EscritorEnConjunto::hallarEnArreglos(const std::vector<Operacion> &ops, size_t desde, size_t hasta,
                                          QSet<QString> &halladas)
{
    ado::RowArrays *a = arreglos(Uso::Busqueda, plan().columnaClave);
    if (!a)
        return false;
    a->clear();
    for (size_t i = desde; i < hasta; ++i) {
        if (!a->append(ops[i].clave)) {
            a->clear();
            return false;
        }
    }
    for (const Valores &fila : a->find())
        halladas.insert(claveComparable(fila, plan().regla->claves));
    a->clear();
    return true;
}

// The lookup of `filas` keys: the table's key columns of the rows that hold them.
QString EscritorEnConjunto::sentenciaBusqueda(size_t filas) const
{
    const PlanTabla &p = plan();
    const size_t terminos = p.columnaClave.size();
    QStringList nombres, marcasClave;
    for (size_t k = 0; k < terminos; ++k) {
        const ColumnaLocal &c = p.local->columna(p.columnaClave[k]);
        nombres << nombreSql(c.nombre);
        marcasClave << marcaClave(p.regla->claves.value(qsizetype(k)), c);
    }
    if (terminos == 1) {
        const QStringList marcas(qsizetype(filas), marcasClave.first());
        return QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3)")
            .arg(nombres.first(), p.local->nombre(), marcas.join(QStringLiteral(", ")));
    }
    // Joined to the keys' rows, not a chain of ORs, which the engine plans term by term.
    QStringList columnas, alias, iguales;
    for (size_t k = 0; k < terminos; ++k) {
        columnas << QStringLiteral("vkt.") + nombres[qsizetype(k)];
        alias << QStringLiteral("k%1").arg(k);
        iguales << QStringLiteral("vkt.%1 = vkc.k%2").arg(nombres[qsizetype(k)]).arg(k);
    }
    const QString fila = QLatin1Char('(') + marcasClave.join(QStringLiteral(", ")) + QLatin1Char(')');
    return QStringLiteral("SELECT %1 FROM %2 vkt INNER JOIN (VALUES %3) AS vkc (%4) ON %5")
        .arg(columnas.join(QStringLiteral(", ")), p.local->nombre(),
             QStringList(qsizetype(filas), fila).join(QStringLiteral(", ")), alias.join(QStringLiteral(", ")),
             iguales.join(QStringLiteral(" AND ")));
}

// New rows: in arrays, one INSERT per column set, where the engine binds them and their
// values go as they are; the others in multi-row INSERTs.
void EscritorEnConjunto::insertarLote(std::vector<Operacion *> filas, Conteo &conteo)
{
    std::vector<Operacion *> resto;
    const OperacionDe operacion = [&](size_t i) -> Operacion & { return *filas[i]; };
    for (const std::vector<size_t> &grupo :
         porColumnas(filas.size(), [&](size_t i) -> const std::vector<int> & { return filas[i]->columnas; })) {
        ado::RowArrays *a = arreglos(Uso::Insercion, filas[grupo.front()]->columnas);
        if (!a) {
            for (const size_t i : grupo)
                resto.push_back(filas[i]);
            continue;
        }
        a->clear(); // nothing of a statement that failed stays
        std::vector<size_t> enArreglos;
        for (const size_t i : grupo) {
            if (a->append(filas[i]->valores))
                enArreglos.push_back(i);
            else
                resto.push_back(filas[i]);
        }
        bool armados = true; // the arrays hold every row of enArreglos
        const EnConjunto insertar = [&](std::span<const size_t> parte) {
            if (!std::exchange(armados, false)) {
                a->clear();
                for (const size_t i : parte)
                    a->append(filas[i]->valores);
            }
            a->insert();
            a->clear();
        };
        escribirPorMitades(enArreglos, insertar, operacion, &Conteo::inserciones, conteo);
        a->clear();
    }
    insertarEnSentencias(resto, conteo);
}

// New rows, in one multi-row INSERT per column set (and size).
void EscritorEnConjunto::insertarEnSentencias(const std::vector<Operacion *> &filas, Conteo &conteo)
{
    const PlanTabla &p = plan();
    const OperacionDe operacion = [&](size_t i) -> Operacion & { return *filas[i]; };
    for (const std::vector<size_t> &grupo :
         porColumnas(filas.size(), [&](size_t i) -> const std::vector<int> & { return filas[i]->columnas; })) {
        const std::vector<int> &columnas = filas[grupo.front()]->columnas;
        QStringList nombres;
        for (int c : columnas)
            nombres << nombreSql(p.local->columna(c).nombre);
        const QString fila = QLatin1Char('(')
            + QStringList(qsizetype(columnas.size()), QStringLiteral("?")).join(QStringLiteral(", "))
            + QLatin1Char(')');
        const EnConjunto insertar = [&](std::span<const size_t> parte) {
            Valores valores;
            valores.reserve(parte.size() * columnas.size());
            for (const size_t i : parte) {
                for (size_t c = 0; c < columnas.size(); ++c)
                    valores.push_back(p.esClave(columnas[c]) ? filas[i]->valores[c]
                                                             : valorEnConjunto(filas[i]->valores[c]));
            }
            m_filas.ejecuta(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                .arg(p.local->nombre(), nombres.join(QStringLiteral(", ")),
                                     QStringList(qsizetype(parte.size()), fila).join(QStringLiteral(", "))),
                            valores);
        };
        const size_t porSentencia = filasPorSentencia(columnas.size());
        for (size_t i = 0; i < grupo.size(); i += porSentencia)
            escribirPorMitades(std::span(grupo).subspan(i, std::min(porSentencia, grupo.size() - i)), insertar,
                               operacion, &Conteo::inserciones, conteo);
    }
}

// Changed rows: in arrays, one UPDATE per column set, where the engine binds them and their
// values go as they are; the others in multi-row UPDATEs. The table's own triggers (those of
// its views among them) see one update per row, as from single statements.
void EscritorEnConjunto::actualizarLote(std::vector<Cambio> filas, Conteo &conteo)
{
    const PlanTabla &p = plan();
    std::vector<Cambio> resto;
    const OperacionDe operacion = [&](size_t i) -> Operacion & { return *filas[i].op; };
    for (const std::vector<size_t> &grupo :
         porColumnas(filas.size(), [&](size_t i) -> const std::vector<int> & { return filas[i].columnas; })) {
        std::vector<int> columnas = filas[grupo.front()].columnas;
        columnas.insert(columnas.end(), p.columnaClave.begin(), p.columnaClave.end());
        ado::RowArrays *a = arreglos(Uso::Actualizacion, columnas);
        if (!a) {
            for (const size_t i : grupo)
                resto.push_back(std::move(filas[i]));
            continue;
        }
        a->clear();
        std::vector<size_t> enArreglos;
        for (const size_t i : grupo) {
            if (a->append(filas[i].valores))
                enArreglos.push_back(i);
            else
                resto.push_back(filas[i]);
        }
        bool armados = true;
        const EnConjunto actualizar = [&](std::span<const size_t> parte) {
            if (!std::exchange(armados, false)) {
                a->clear();
                for (const size_t i : parte)
                    a->append(filas[i].valores);
            }
            const long afectadas = a->update(int(p.columnaClave.size()));
            a->clear();
            verificarActualizadas(long(parte.size()), afectadas);
        };
        escribirPorMitades(enArreglos, actualizar, operacion, &Conteo::modificaciones, conteo);
        a->clear();
    }
    actualizarEnSentencias(resto, conteo);
}

// Changed rows in one multi-row UPDATE per column set (and size) that joins the table to the
// rows' values.
void EscritorEnConjunto::actualizarEnSentencias(const std::vector<Cambio> &filas, Conteo &conteo)
{
    const PlanTabla &p = plan();
    const QString tabla = p.local->nombre();
    const OperacionDe operacion = [&](size_t i) -> Operacion & { return *filas[i].op; };
    for (const std::vector<size_t> &grupo :
         porColumnas(filas.size(), [&](size_t i) -> const std::vector<int> & { return filas[i].columnas; })) {
        const std::vector<int> &columnas = filas[grupo.front()].columnas;
        const size_t ancho = columnas.size() + p.columnaClave.size();
        QStringList asignaciones, alias, condiciones;
        for (size_t c = 0; c < columnas.size(); ++c) {
            asignaciones << nombreSql(p.local->columna(columnas[c]).nombre) + QStringLiteral(" = vkv.c%1").arg(c);
            alias << QStringLiteral("c%1").arg(c);
        }
        for (size_t k = 0; k < p.columnaClave.size(); ++k) {
            alias << QStringLiteral("k%1").arg(k);
            condiciones << QStringLiteral("%1.%2 = vkv.k%3")
                               .arg(tabla, nombreSql(p.local->columna(p.columnaClave[k]).nombre))
                               .arg(k);
        }
        QStringList marcas(qsizetype(columnas.size()), QStringLiteral("?"));
        for (size_t k = 0; k < p.columnaClave.size(); ++k)
            marcas << marcaClave(p.regla->claves.value(qsizetype(k)), p.local->columna(p.columnaClave[k]));
        const QString fila = QLatin1Char('(') + marcas.join(QStringLiteral(", ")) + QLatin1Char(')');
        const EnConjunto actualizar = [&](std::span<const size_t> parte) {
            Valores valores;
            valores.reserve(parte.size() * ancho);
            for (const size_t i : parte)
                valores.insert(valores.end(), filas[i].valores.begin(), filas[i].valores.end());
            const long afectadas =
                m_filas.ejecuta(QStringLiteral("UPDATE %1 SET %2 FROM (VALUES %3) AS vkv (%4) WHERE %5")
                                    .arg(tabla, asignaciones.join(QStringLiteral(", ")),
                                         QStringList(qsizetype(parte.size()), fila).join(QStringLiteral(", ")),
                                         alias.join(QStringLiteral(", ")), condiciones.join(QStringLiteral(" AND "))),
                                valores);
            verificarActualizadas(long(parte.size()), afectadas);
        };
        const size_t porSentencia = filasPorSentencia(ancho);
        for (size_t i = 0; i < grupo.size(); i += porSentencia)
            escribirPorMitades(std::span(grupo).subspan(i, std::min(porSentencia, grupo.size() - i)), actualizar,
                               operacion, &Conteo::modificaciones, conteo);
    }
}

} // namespace recepcion
