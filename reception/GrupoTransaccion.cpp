#include "GrupoTransaccion.h"

#include "ErroresRecepcion.h"
#include "EscritorGrupo.h"
#include "EstadoRecepcion.h"

#include "platform/Logger.h"
#include "platform/ado/Connection.h"

namespace recepcion {

void SalidaGrupo::rechazo(long linea, const QString &motivo, const QString &texto) const
{
    errores.rechazo(plan->tabla, plan->campos, linea, motivo, texto);
    ++estado.CantErrores;
}

GrupoTransaccion::GrupoTransaccion(ado::Connection &cnn, EscritorGrupo &escritor, SalidaGrupo salida)
    : m_cnn(cnn), m_escritor(escritor), m_salida(std::move(salida)), m_transaccion(cnn)
{}

GrupoTransaccion::~GrupoTransaccion() = default;

void GrupoTransaccion::agregar(Operacion op)
{
    m_bytes += op.texto.size();
    m_ops.push_back(std::move(op));
    const size_t antes = m_escritas;
    try {
        m_escritas = m_escritor.escribir(m_ops, m_escritas, false, m_conteo);
    } catch (const platform::RuntimeError &e) {
        if (esEstadoDeConexion(e, m_cnn.errors()))
            throw;
        repetirFilaPorFila();
        return;
    }
    informar(antes, m_escritas);
}

void GrupoTransaccion::confirmar()
{
    const size_t antes = m_escritas;
    try {
        m_escritas = m_escritor.escribir(m_ops, m_escritas, true, m_conteo);
        informar(antes, m_escritas);
        m_transaccion.confirmar();
    } catch (const platform::RuntimeError &e) {
        if (esEstadoDeConexion(e, m_cnn.errors()))
            throw;
        repetirFilaPorFila();
        return;
    }
    m_salida.estado.CantInserciones += m_conteo.inserciones;
    m_salida.estado.CantModificaciones += m_conteo.modificaciones;
    m_conteo = Conteo();
    m_confirmadas = std::move(m_ops);
    m_ops.clear();
    m_escritas = 0;
    m_terminado = true;
}

// A row leaves the group once it is written or rejected; a lost connection leaves the rest
// in the group, for the replay that follows the operator's Retry.
void GrupoTransaccion::repetirFilaPorFila()
{
    platform::logger().info(QStringLiteral("%1: grupo de %2 filas escrito de nuevo fila por fila tras: %3")
                                .arg(m_salida.plan->tabla)
                                .arg(m_ops.size())
                                .arg(m_cnn.errors().isEmpty() ? QString() : m_cnn.errors().Item(0).Description));
    m_transaccion.deshacer();
    m_conteo = Conteo();
    m_escritas = 0;
    size_t hechas = 0;
    try {
        for (; hechas < m_ops.size(); ++hechas) {
            if (m_ops[hechas].tipo == Operacion::Tipo::Rechazo)
                informar(hechas, hechas + 1);
            else
                escribirAparte(m_ops[hechas]);
        }
    } catch (...) {
        m_ops.erase(m_ops.begin(), m_ops.begin() + std::ptrdiff_t(hechas));
        throw;
    }
    m_ops.clear();
    m_terminado = true;
}

long GrupoTransaccion::lineas() const
{
    return long(std::count_if(m_ops.begin(), m_ops.end(),
                              [](const Operacion &op) { return op.tipo != Operacion::Tipo::Rechazo; }));
}

// One operation in a transaction of its own; the run counts it once committed.
void GrupoTransaccion::escribirAparte(const Operacion &op)
{
    try {
        Transaccion fila(m_cnn);
        Conteo conteo;
        conteo.contar(m_escritor.escribirUna(op, true));
        fila.confirmar();
        m_salida.estado.CantInserciones += conteo.inserciones;
        m_salida.estado.CantModificaciones += conteo.modificaciones;
    } catch (const platform::RuntimeError &e) {
        if (esEstadoDeConexion(e, m_cnn.errors()))
            throw; // its errors stay on the connection for the operator
        m_salida.rechazo(op.linea, motivoDe(e, m_cnn.errors()), op.texto);
    }
}

// The rejected lines among the operations written from `desde` to `hasta`, in their order.
void GrupoTransaccion::informar(size_t desde, size_t hasta)
{
    for (size_t i = desde; i < hasta; ++i) {
        Operacion &op = m_ops[i];
        if (op.tipo == Operacion::Tipo::Rechazo && !op.informado) {
            m_salida.rechazo(op.linea, op.motivo, op.texto);
            op.informado = true;
        }
    }
}

} // namespace recepcion
