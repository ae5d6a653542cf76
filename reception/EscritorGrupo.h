#pragma once

#include "ImportadorInterno.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace ado {
class Connection;
}

namespace recepcion {

class ClavesEscritas;

// A set of columns as a key of what is made for it (statements, groups of rows).
struct HashColumnas {
    size_t operator()(const std::vector<int> &columnas) const;
};

// Writes the operations of a group to the table in hand, through the statements of one
// EscritorFilas. Two ways, chosen once per connection from its engine (para()): one row at a
// time, or set-wise where a round trip costs more than the row it carries. Both leave the
// same rows and counts. A statement the database refuses is undone alone (by the engine, or
// back to a savepoint taken before it) and its rows are written again, fewer at a time, down
// to the row that fails on its own: that row becomes a Rechazo with the database's reason,
// and the others are written. The connection's state (esEstadoDeConexion), and a transaction
// that cannot go back to its savepoint, raise the connection's RuntimeError.
class EscritorGrupo {
public:
    // Set-wise on a server engine that takes multi-row VALUES, learning the keys on the
    // embedded engine; neither with `filaPorFila`.
    static std::unique_ptr<EscritorGrupo> para(ado::Connection &cnn, EscritorFilas &filas, bool soloAltas,
                                               bool filaPorFila);
    // `aprender`: rows written one at a time learn the table's keys (ClavesEscritas) to spare
    // lookups, where a round trip is nothing (the embedded engine); `parametros`: the most
    // values one statement takes, for rows inserted many to a statement.
    EscritorGrupo(EscritorFilas &filas, bool soloAltas, bool aprender = false, int parametros = 0);
    virtual ~EscritorGrupo();
    EscritorGrupo(const EscritorGrupo &) = delete;
    EscritorGrupo &operator=(const EscritorGrupo &) = delete;

    // The table whose operations follow.
    virtual void empezarTabla(std::shared_ptr<const PlanTabla> plan);
    // Writes the operations of `ops` from `desde` on that are due now (every one when
    // `cierre`: the group is about to commit), counting what they do; returns where those
    // still to write begin. `ops` is a group begun on a transaction of its own: its first
    // operation comes alone. A row the database refuses becomes a Rechazo there.
    virtual size_t escribir(std::vector<Operacion> &ops, size_t desde, bool cierre, Conteo &conteo) = 0;
    // One operation on its own (a reject writes nothing). `comprobando`: its row is looked up
    // first whatever was learnt, as when a failed group is written again (its rollback may have
    // brought back rows the table lacked).
    Efecto escribirUna(const Operacion &op, bool comprobando = false);
    // An accounting line: the stored row of its key (deleted by `borrado`) gives way to it.
    void reemplazar(const Operacion &op, const QString &borrado);

protected:
    const PlanTabla &plan() const { return *m_plan; }
    // A row its table cannot hold yet (ClavesEscritas): it may wait to be inserted with the rows
    // after it, its key counted as written from now on.
    bool insercionDiferible(const Operacion &op);
    // The rows of `ops` from `desde` to `hasta`, all new: inserted many to a statement, in
    // their order, counted.
    void insertarVarias(std::vector<Operacion> &ops, size_t desde, size_t hasta, Conteo &conteo);
    // Runs `escritura` (one statement where the engine undoes a failed statement alone) so that
    // a failure that is a row's undoes it alone: true when it was written; false when the
    // database refused it (rechazoPropio(): for the row's own values, esRechazoPropio).
    bool intentar(const std::function<void()> &escritura);
    bool rechazoPropio() const { return m_rechazoPropio; }
    // `op` on its own, counted; refused (false), it becomes a Rechazo with the database's reason.
    bool escribirAislada(Operacion &op, Conteo &conteo);
    EscritorFilas &m_filas;
    const bool m_soloAltas;

private:
    Efecto escribirFila(const Operacion &op, bool comprobando);
    Efecto insertar(const Operacion &op);
    void anotarInsercion(const Operacion &op);
    long actualizar(const Operacion &op);
    void verTabla();
    Efecto borrarAsiento(const Operacion &op);
    QString sentenciaInsert(const std::vector<int> &columnas, size_t filas = 1);
    QString sentenciaUpdate(const std::vector<int> &columnas);

    std::shared_ptr<const PlanTabla> m_plan;
    // The statements made for each set of columns (a multi-row INSERT's: minus its rows, then
    // its columns).
    std::unordered_map<std::vector<int>, QString, HashColumnas> m_inserts, m_updates;
    int m_parametros = 0;
    std::vector<const platform::Variant *> m_valoresVarias;
    std::unique_ptr<ClavesEscritas> m_claves;
    bool m_tablaVista = false; // the table in hand was looked at (ClavesEscritas::empezar)
    QString m_motivo;          // why the database refused what intentar() ran last
    bool m_rechazoPropio = false;
};

// Each operation as it comes, in statements of one row (the embedded and Oracle engines).
// On the embedded engine new rows of a table it cannot hold yet wait, a few hundred at most,
// to be inserted many to a statement. Where the engine does not undo a failed statement alone,
// a savepoint guards a stretch of rows; a failure goes back to it and writes the stretch's
// rows again, each on its own.
class EscritorFilaPorFila final : public EscritorGrupo {
public:
    using EscritorGrupo::EscritorGrupo;
    size_t escribir(std::vector<Operacion> &ops, size_t desde, bool cierre, Conteo &conteo) override;

private:
    size_t insertarEsperan(std::vector<Operacion> &ops, size_t desde, size_t hasta, Conteo &conteo);
    void escribirGuardada(std::vector<Operacion> &ops, size_t i, Conteo &conteo);

    // The stretch of the group's rows its savepoint guards: where it begins, and the group's
    // counts before it.
    struct Tramo {
        size_t desde = 0;
        Conteo antes;
    };
    std::optional<Tramo> m_tramo;
};

} // namespace recepcion
