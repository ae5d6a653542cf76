#include "EscritorGrupo.h"

#include "ClavesEscritas.h"
#include "EscritorEnConjunto.h"
#include "Transaccion.h"

#include "core/Rutinas.h"
#include "platform/ado/Connection.h"

#include <algorithm>
#include <bit>

namespace recepcion {

namespace {

// The savepoints of a statement (or a row) and of a stretch of rows.
const QString kPuntoFila = QStringLiteral("vk_fila");
const QString kPuntoTramo = QStringLiteral("vk_tramo");

} // namespace

void Conteo::contar(Efecto efecto)
{
    if (efecto == Efecto::Insertada)
        ++inserciones;
    else if (efecto == Efecto::Modificada)
        ++modificaciones;
}

// The embedded engine's round trips cost next to nothing, and Oracle takes no multi-row
// VALUES: both write one row at a time, the embedded engine learning the table's keys.
std::unique_ptr<EscritorGrupo> EscritorGrupo::para(ado::Connection &cnn, EscritorFilas &filas, bool soloAltas,
                                                   bool filaPorFila)
{
    const ado::EngineTraits &motor = cnn.traits();
    if (!filaPorFila && motor.server && motor.maxValuesRows > 0)
        return std::make_unique<EscritorEnConjunto>(cnn, filas, soloAltas);
    const bool aprender = !filaPorFila && !motor.server;
    return std::make_unique<EscritorFilaPorFila>(filas, soloAltas, aprender, aprender ? motor.maxParameters : 0);
}

EscritorGrupo::EscritorGrupo(EscritorFilas &filas, bool soloAltas, bool aprender, int parametros)
    : m_filas(filas), m_soloAltas(soloAltas), m_parametros(parametros),
      m_claves(aprender ? std::make_unique<ClavesEscritas>() : nullptr)
{}

EscritorGrupo::~EscritorGrupo() = default;

void EscritorGrupo::empezarTabla(std::shared_ptr<const PlanTabla> plan)
{
    m_plan = std::move(plan);
    m_inserts.clear();
    m_updates.clear();
    m_tablaVista = false;
}

Efecto EscritorGrupo::escribirUna(const Operacion &op, bool comprobando)
{
    switch (op.tipo) {
    case Operacion::Tipo::BorradoPrecio:
        m_filas.ejecuta(QStringLiteral("DELETE FROM V_MA_PRECIOS WHERE TIPOLISTA = 'V' AND IDLISTA = ? AND "
                                       "IDARTICULO = ?"),
                        op.clave);
        return Efecto::Ninguno;
    case Operacion::Tipo::BorradoAsiento:
        return borrarAsiento(op);
    case Operacion::Tipo::Rechazo:
        return Efecto::Ninguno;
    case Operacion::Tipo::Fila:
        break;
    }
    return escribirFila(op, comprobando);
}

void EscritorGrupo::reemplazar(const Operacion &op, const QString &borrado)
{
    if (m_filas.hayFila(m_plan->sqlBusqueda, op.clave))
        m_filas.ejecuta(borrado, op.clave);
    m_filas.ejecuta(sentenciaInsert(op.columnas), op.valores);
}

// Whether the table holds rows as its first row is written: the writes before it in its
// import can only have withdrawn rows.
void EscritorGrupo::verTabla()
{
    m_tablaVista = true;
    bool texto = true;
    for (const TerminoClave &t : m_plan->regla->claves)
        texto = texto && t.texto;
    bool vacia = false;
    try {
        vacia = texto && !m_filas.hayFila(QStringLiteral("SELECT TOP 1 1 FROM ") + m_plan->local->nombre(), {});
    } catch (const platform::RuntimeError &) {
        vacia = false; // the lookups will say it
    }
    m_claves->empezar(vacia, texto);
}

Efecto EscritorGrupo::escribirFila(const Operacion &op, bool comprobando)
{
    const PlanTabla &p = *m_plan;
    using Via = ClavesEscritas::Via;
    Via via = Via::Busqueda;
    if (m_claves) {
        if (!m_tablaVista)
            verTabla();
        if (comprobando)
            m_claves->empezar(false, false); // a rollback may have brought rows back
        const bool actualizable =
            !m_soloAltas && std::any_of(op.columnas.begin(), op.columnas.end(), [&](int c) { return !p.esClave(c); });
        via = m_claves->via(op.clave, actualizable);
    }
    if (via == Via::Insercion)
        return insertar(op);
    if (via == Via::Actualizacion) {
        const bool hallada = actualizar(op) > 0;
        m_claves->encontrada(hallada);
        return hallada ? Efecto::Modificada : insertar(op);
    }
    const bool hallada = m_filas.hayFila(p.sqlBusqueda, op.clave);
    if (m_claves)
        m_claves->encontrada(hallada);
    if (!hallada)
        return insertar(op);
    if (m_soloAltas)
        return Efecto::Ninguno;
    actualizar(op);
    return Efecto::Modificada;
}

Efecto EscritorGrupo::insertar(const Operacion &op)
{
    m_filas.ejecuta(sentenciaInsert(op.columnas), op.valores);
    anotarInsercion(op);
    return Efecto::Insertada;
}

// The key of a row inserted, as looked up and as its key columns were given.
void EscritorGrupo::anotarInsercion(const Operacion &op)
{
    if (!m_claves)
        return;
    Valores escritas;
    for (const int c : m_plan->columnaClave) {
        const auto it = std::find(op.columnas.begin(), op.columnas.end(), c);
        if (it != op.columnas.end())
            escritas.push_back(op.valores[size_t(it - op.columnas.begin())]);
    }
    m_claves->insertada(op.clave, escritas);
}

bool EscritorGrupo::insercionDiferible(const Operacion &op)
{
    if (!m_claves || m_parametros <= 0 || op.tipo != Operacion::Tipo::Fila)
        return false;
    if (!m_tablaVista)
        verTabla();
    if (m_claves->via(op.clave, false) != ClavesEscritas::Via::Insercion)
        return false;
    anotarInsercion(op);
    return true;
}

bool EscritorGrupo::intentar(const std::function<void()> &escritura)
{
    const bool guarda = m_filas.necesitaGuardado();
    if (guarda)
        m_filas.guardar(kPuntoFila);
    try {
        escritura();
    } catch (const platform::RuntimeError &e) {
        const ado::Errors &errores = m_filas.conexion().errors();
        if (esEstadoDeConexion(e, errores))
            throw;
        // read before going back, which runs statements of its own
        m_motivo = motivoDe(e, errores);
        m_rechazoPropio = esRechazoPropio(errores);
        if (guarda)
            m_filas.volver(kPuntoFila);
        return false;
    }
    if (guarda)
        m_filas.soltar(kPuntoFila);
    return true;
}

bool EscritorGrupo::escribirAislada(Operacion &op, Conteo &conteo)
{
    if (op.tipo == Operacion::Tipo::Rechazo)
        return true;
    Efecto efecto = Efecto::Ninguno;
    if (intentar([&] { efecto = escribirUna(op); })) {
        conteo.contar(efecto);
        return true;
    }
    op.tipo = Operacion::Tipo::Rechazo;
    op.motivo = m_motivo;
    op.informado = false;
    return false;
}

void EscritorGrupo::insertarVarias(std::vector<Operacion> &ops, size_t desde, size_t hasta, Conteo &conteo)
{
    for (size_t i = desde; i < hasta;) {
        const std::vector<int> &columnas = ops[i].columnas;
        size_t fin = i + 1; // the rows of one column set
        while (fin < hasta && ops[fin].columnas == columnas)
            ++fin;
        const size_t porSentencia =
            std::clamp<size_t>(size_t(m_parametros) / std::max<size_t>(1, columnas.size()), 1, 64);
        while (i < fin) {
            // full statements, then fewer rows by powers of two: a handful of statements per set
            const size_t n = fin - i >= porSentencia ? porSentencia : std::bit_floor(fin - i);
            m_valoresVarias.clear();
            for (size_t k = i; k < i + n; ++k)
                for (const platform::Variant &v : ops[k].valores)
                    m_valoresVarias.push_back(&v);
            if (intentar([&] { m_filas.ejecuta(sentenciaInsert(columnas, n), m_valoresVarias); })) {
                conteo.inserciones += long(n);
            } else {
                // Its keys stay learnt as written: a later row of one of them is looked up.
                for (size_t k = i; k < i + n; ++k)
                    escribirAislada(ops[k], conteo);
            }
            i += n;
        }
    }
}

// The row's columns but its key, where its key is; the rows changed (-1 when unknown, 0 when
// it has no such columns).
long EscritorGrupo::actualizar(const Operacion &op)
{
    const PlanTabla &p = *m_plan;
    std::vector<int> columnas;
    Valores valores;
    for (size_t i = 0; i < op.columnas.size(); ++i) {
        if (!p.esClave(op.columnas[i])) {
            columnas.push_back(op.columnas[i]);
            valores.push_back(op.valores[i]);
        }
    }
    if (columnas.empty())
        return 0;
    valores.insert(valores.end(), op.clave.begin(), op.clave.end());
    return m_filas.ejecuta(sentenciaUpdate(columnas), valores);
}

// The accounting row the voucher names: the first row of its entry whose SUCURSAL, NUMERO
// and LETRA, joined, are the voucher (compared as text is: any case, trailing blanks aside).
Efecto EscritorGrupo::borrarAsiento(const Operacion &op)
{
    for (const platform::Variant &v : op.clave) {
        if (v.isNull())
            return Efecto::Ninguno;
    }
    Valores terminos = op.clave;
    const QString comprobante = terminos[1].toString();
    terminos.erase(terminos.begin() + 1);
    const std::vector<Valores> filas = m_filas.filas(
        QStringLiteral(
            "SELECT CUENTA, SECUENCIA, MES_OPERATIVO, [NUMERO ASIENTO], PERIODO, TIPO_REG, SUCURSAL, NUMERO, "
            "LETRA FROM MV_ASIENTOS WHERE TC = ? AND PERIODO = ? AND TIPO_REG = ? AND FECHA = ? AND "
            "MES_OPERATIVO = ? AND [NUMERO ASIENTO] = ?"),
        terminos);
    const auto sinBlancosFinales = [](QString s) {
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s;
    };
    for (const Valores &fila : filas) {
        const QString unido = fila[6].toString() + fila[7].toString() + fila[8].toString();
        if (sinBlancosFinales(unido).compare(sinBlancosFinales(comprobante), Qt::CaseInsensitive) != 0)
            continue;
        m_filas.ejecuta(QStringLiteral("DELETE FROM MV_ASIENTOS WHERE CUENTA = ? AND SECUENCIA = ? AND "
                                       "MES_OPERATIVO = ? AND [NUMERO ASIENTO] = ? AND PERIODO = ? AND TIPO_REG = ?"),
                        Valores(fila.begin(), fila.begin() + 6));
        break;
    }
    return Efecto::Ninguno;
}

size_t HashColumnas::operator()(const std::vector<int> &columnas) const
{
    size_t h = columnas.size();
    for (const int c : columnas)
        h = h * 131 + size_t(c);
    return h;
}

QString EscritorGrupo::sentenciaInsert(const std::vector<int> &columnas, size_t filas)
{
    if (filas == 1) {
        QString &sql = m_inserts[columnas];
        if (sql.isEmpty())
            sql = sentenciaInsert(columnas, 0);
        return sql;
    }
    if (filas > 1) {
        std::vector<int> clave{-int(filas)};
        clave.insert(clave.end(), columnas.begin(), columnas.end());
        QString &sql = m_inserts[clave];
        if (sql.isEmpty()) {
            const QString uno = sentenciaInsert(columnas, 1);
            const qsizetype values = uno.lastIndexOf(QLatin1String(" VALUES "));
            const QString fila = uno.mid(values + 8);
            sql = uno.left(values + 8) + QStringList(qsizetype(filas), fila).join(QStringLiteral(", "));
        }
        return sql;
    }
    QStringList nombres;
    for (int c : columnas)
        nombres << nombreSql(m_plan->local->columna(c).nombre);
    const QStringList marcas(qsizetype(columnas.size()), QStringLiteral("?"));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(m_plan->local->nombre(), nombres.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
}

QString EscritorGrupo::sentenciaUpdate(const std::vector<int> &columnas)
{
    QString &sql = m_updates[columnas];
    if (sql.isEmpty()) {
        QStringList asignaciones;
        for (int c : columnas)
            asignaciones << nombreSql(m_plan->local->columna(c).nombre) + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE %1 SET %2%3")
                  .arg(m_plan->local->nombre(), asignaciones.join(QStringLiteral(", ")), m_plan->condicionClave);
    }
    return sql;
}

// Every operation is written as it comes (the last of `ops`) but a new row of a table it cannot
// hold yet: it waits with the ones before it, which are all such rows.
size_t EscritorFilaPorFila::escribir(std::vector<Operacion> &ops, size_t desde, bool cierre, Conteo &conteo)
{
    constexpr size_t kEsperanComoMucho = 256;
    if (cierre || ops.empty())
        return insertarEsperan(ops, desde, ops.size(), conteo);
    const size_t ultima = ops.size() - 1;
    if (insercionDiferible(ops[ultima]))
        return ops.size() - desde < kEsperanComoMucho ? desde : insertarEsperan(ops, desde, ops.size(), conteo);
    insertarEsperan(ops, desde, ultima, conteo);
    escribirGuardada(ops, ultima, conteo);
    return ops.size();
}

size_t EscritorFilaPorFila::insertarEsperan(std::vector<Operacion> &ops, size_t desde, size_t hasta, Conteo &conteo)
{
    if (hasta > desde)
        insertarVarias(ops, desde, hasta, conteo);
    return hasta;
}

// The operation `i` of the group. Where the engine undoes a failed statement alone, a failure
// leaves nothing of it. Elsewhere one savepoint guards a stretch of rows, a round trip per
// stretch rather than per row: a failure goes back to it, and the stretch's rows are written
// again each on its own.
void EscritorFilaPorFila::escribirGuardada(std::vector<Operacion> &ops, size_t i, Conteo &conteo)
{
    constexpr size_t kFilasPorTramo = 64;
    if (!m_filas.necesitaGuardado()) {
        escribirAislada(ops[i], conteo);
        return;
    }
    if (i == 0) // a new group: its transaction holds no savepoint
        m_tramo.reset();
    if (m_tramo && i - m_tramo->desde >= kFilasPorTramo) {
        m_filas.soltar(kPuntoTramo);
        m_tramo.reset();
    }
    if (!m_tramo) {
        m_filas.guardar(kPuntoTramo);
        m_tramo = Tramo{i, conteo};
    }
    try {
        conteo.contar(escribirUna(ops[i]));
        return;
    } catch (const platform::RuntimeError &e) {
        if (esEstadoDeConexion(e, m_filas.conexion().errors()))
            throw;
    }
    const Tramo tramo = *m_tramo;
    m_tramo.reset();
    m_filas.volver(kPuntoTramo);
    conteo = tramo.antes;
    for (size_t k = tramo.desde; k <= i; ++k)
        escribirAislada(ops[k], conteo);
}

} // namespace recepcion
