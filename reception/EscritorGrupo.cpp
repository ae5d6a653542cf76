#include "EscritorGrupo.h"

#include "EscritorEnConjunto.h"

#include "core/Rutinas.h"
#include "platform/ado/Connection.h"

namespace recepcion {

void Conteo::contar(Efecto efecto)
{
    if (efecto == Efecto::Insertada)
        ++inserciones;
    else if (efecto == Efecto::Modificada)
        ++modificaciones;
}

QByteArray firmaColumnas(const std::vector<int> &columnas)
{
    QByteArray key;
    key.reserve(qsizetype(columnas.size()));
    for (int c : columnas)
        key.append(char(c & 0x7F)).append(char(c >> 7));
    return key;
}

// The embedded engine's round trips cost next to nothing, and Oracle takes no multi-row
// VALUES: both write one row at a time.
std::unique_ptr<EscritorGrupo> EscritorGrupo::para(ado::Connection &cnn, EscritorFilas &filas, bool soloAltas,
                                                   bool filaPorFila)
{
    const ado::EngineTraits &motor = cnn.traits();
    if (!filaPorFila && motor.server && motor.maxValuesRows > 0)
        return std::make_unique<EscritorEnConjunto>(cnn, filas, soloAltas);
    return std::make_unique<EscritorFilaPorFila>(filas, soloAltas);
}

EscritorGrupo::EscritorGrupo(EscritorFilas &filas, bool soloAltas) : m_filas(filas), m_soloAltas(soloAltas) {}

EscritorGrupo::~EscritorGrupo() = default;

void EscritorGrupo::empezarTabla(std::shared_ptr<const PlanTabla> plan)
{
    m_plan = std::move(plan);
    m_inserts.clear();
    m_updates.clear();
}

Efecto EscritorGrupo::escribirUna(const Operacion &op)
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
    return escribirFila(op);
}

void EscritorGrupo::reemplazar(const Operacion &op, const QString &borrado)
{
    if (m_filas.hayFila(m_plan->sqlBusqueda, op.clave))
        m_filas.ejecuta(borrado, op.clave);
    m_filas.ejecuta(sentenciaInsert(op.columnas), op.valores);
}

Efecto EscritorGrupo::escribirFila(const Operacion &op)
{
    const PlanTabla &p = *m_plan;
    if (!m_filas.hayFila(p.sqlBusqueda, op.clave)) {
        m_filas.ejecuta(sentenciaInsert(op.columnas), op.valores);
        return Efecto::Insertada;
    }
    if (m_soloAltas)
        return Efecto::Ninguno;
    std::vector<int> columnas;
    Valores valores;
    for (size_t i = 0; i < op.columnas.size(); ++i) {
        if (!p.esClave(op.columnas[i])) {
            columnas.push_back(op.columnas[i]);
            valores.push_back(op.valores[i]);
        }
    }
    if (!columnas.empty()) {
        valores.insert(valores.end(), op.clave.begin(), op.clave.end());
        m_filas.ejecuta(sentenciaUpdate(columnas), valores);
    }
    return Efecto::Modificada;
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

QString EscritorGrupo::sentenciaInsert(const std::vector<int> &columnas)
{
    const QByteArray key = firmaColumnas(columnas);
    auto it = m_inserts.constFind(key);
    if (it != m_inserts.constEnd())
        return *it;
    QStringList nombres;
    QStringList marcas;
    for (int c : columnas) {
        nombres << nombreSql(m_plan->local->columna(c).nombre);
        marcas << QStringLiteral("?");
    }
    const QString sql =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(m_plan->local->nombre(), nombres.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
    return *m_inserts.insert(key, sql);
}

QString EscritorGrupo::sentenciaUpdate(const std::vector<int> &columnas)
{
    const QByteArray key = firmaColumnas(columnas);
    auto it = m_updates.constFind(key);
    if (it != m_updates.constEnd())
        return *it;
    QStringList asignaciones;
    for (int c : columnas)
        asignaciones << nombreSql(m_plan->local->columna(c).nombre) + QStringLiteral(" = ?");
    const QString sql =
        QStringLiteral("UPDATE %1 SET %2%3")
            .arg(m_plan->local->nombre(), asignaciones.join(QStringLiteral(", ")), m_plan->condicionClave);
    return *m_updates.insert(key, sql);
}

size_t EscritorFilaPorFila::escribir(const std::vector<Operacion> &ops, size_t desde, bool, Conteo &conteo)
{
    for (; desde < ops.size(); ++desde)
        conteo.contar(escribirUna(ops[desde]));
    return desde;
}

} // namespace recepcion
