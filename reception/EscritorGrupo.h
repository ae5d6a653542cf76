#pragma once

#include "ImportadorInterno.h"

#include <QString>

#include <memory>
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
// same rows and counts; failures raise the connection's RuntimeError.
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
    // still to write begin.
    virtual size_t escribir(const std::vector<Operacion> &ops, size_t desde, bool cierre, Conteo &conteo) = 0;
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
    // their order.
    void insertarVarias(const std::vector<Operacion> &ops, size_t desde, size_t hasta);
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
};

// Each operation as it comes, in statements of one row (the embedded and Oracle engines).
// On the embedded engine new rows of a table it cannot hold yet wait, a few hundred at most,
// to be inserted many to a statement.
class EscritorFilaPorFila final : public EscritorGrupo {
public:
    using EscritorGrupo::EscritorGrupo;
    size_t escribir(const std::vector<Operacion> &ops, size_t desde, bool cierre, Conteo &conteo) override;

private:
    size_t insertarEsperan(const std::vector<Operacion> &ops, size_t desde, size_t hasta, Conteo &conteo);
};

} // namespace recepcion
