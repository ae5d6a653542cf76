#pragma once

#include "ImportadorInterno.h"
#include "Transaccion.h"

#include <memory>
#include <vector>

namespace ado {
class Connection;
}

namespace recepcion {

class EscritorGrupo;
class ErroresRecepcion;
struct EstadoRecepcion;

// Where the lines of a table end: rejected ones in the error file, written ones in the
// run's counters.
struct SalidaGrupo {
    ErroresRecepcion &errores;
    EstadoRecepcion &estado;
    std::shared_ptr<const PlanTabla> plan;
    void rechazo(long linea, const QString &motivo, const QString &texto) const;
};

// Lines written in one transaction: begun when the group is made, committed by confirmar(),
// rolled back when the group ends otherwise. A row the database refuses is undone alone by the
// writer (EscritorGrupo) and rejected with its reason, and the group goes on. A group whose
// transaction a failure took down all the same (it could not go back to its savepoint, or its
// commit failed) is rolled back and written again row by row, each row in a transaction of its
// own, so that only the rows that still fail are lost. A lost connection, a busy database or a
// lost run lock (esEstadoDeConexion) is no row's fault: its error is raised and the group keeps
// the rows not written yet, for repetirFilaPorFila() once the operator lets the run go on.
class GrupoTransaccion {
public:
    // Begins the transaction; a failure raises the connection's error.
    GrupoTransaccion(ado::Connection &cnn, EscritorGrupo &escritor, SalidaGrupo salida);
    ~GrupoTransaccion();
    GrupoTransaccion(const GrupoTransaccion &) = delete;
    GrupoTransaccion &operator=(const GrupoTransaccion &) = delete;

    // Adds `op`, written now or when the writer writes the group.
    void agregar(Operacion op);
    // Writes what waits and commits: the counts go to the run.
    void confirmar();
    // The rows not written yet, each in a transaction of its own.
    void repetirFilaPorFila();

    // Committed, or written row by row: nothing of the group is left.
    bool terminado() const { return m_terminado; }
    size_t operaciones() const { return m_ops.size(); }
    // The characters of the lines the group holds.
    qint64 bytes() const { return m_bytes; }
    // Rows wait to be written: a line rejected now waits behind them.
    bool esperanFilas() const { return m_escritas < m_ops.size(); }
    // The group's lines but the rejected ones (in the error file already).
    long lineas() const;
    // What the group wrote so far, counted when it commits.
    const Conteo &conteo() const { return m_conteo; }
    // The operations of a committed group, for whoever frees them.
    std::vector<Operacion> soltar() { return std::move(m_confirmadas); }

private:
    void escribirAparte(const Operacion &op);
    void informar(size_t desde, size_t hasta);

    ado::Connection &m_cnn;
    EscritorGrupo &m_escritor;
    SalidaGrupo m_salida;
    Transaccion m_transaccion;
    std::vector<Operacion> m_ops;
    std::vector<Operacion> m_confirmadas;
    size_t m_escritas = 0; // m_ops' operations from here on wait to be written
    qint64 m_bytes = 0;
    Conteo m_conteo;
    bool m_terminado = false;
};

} // namespace recepcion
