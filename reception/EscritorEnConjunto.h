#pragma once

#include "EscritorGrupo.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ado {
class RowArrays;
struct EngineTraits;
} // namespace ado

namespace recepcion {

// A group's rows written set-wise when the group closes, or when an operation that is no
// row comes (the rows before it go first): its keys looked up in a few statements, its new
// rows in multi-row INSERTs and its changed rows in one UPDATE per column set. A key seen
// twice starts a new batch, so that the later line updates what the earlier one wrote, as
// one row at a time would. Where the engine binds arrays, each statement carries a batch's
// rows of one column set as one array per column (ado::RowArrays); a row with a value only
// the engine can convert goes in the multi-row statements instead. A statement the database
// refuses is undone alone (EscritorGrupo::intentar) and its rows written again by halves, down
// to the row that fails on its own: a refused row costs a few statements, not its group. A row
// refused for what other rows hold sends its batch back, to be written in the order of its
// lines (escribirLote()).
class EscritorEnConjunto final : public EscritorGrupo {
public:
    EscritorEnConjunto(ado::Connection &cnn, EscritorFilas &filas, bool soloAltas);
    ~EscritorEnConjunto() override;
    void empezarTabla(std::shared_ptr<const PlanTabla> plan) override;
    size_t escribir(std::vector<Operacion> &ops, size_t desde, bool cierre, Conteo &conteo) override;

private:
    enum class Uso : unsigned char { Busqueda, Insercion, Actualizacion };
    // A row found: its operation, the columns it changes, their values and then its key.
    struct Cambio {
        Operacion *op = nullptr;
        std::vector<int> columnas;
        Valores valores;
    };
    // One statement for the rows at some positions of a list, and the operation at a position.
    using EnConjunto = std::function<void(std::span<const size_t>)>;
    using OperacionDe = std::function<Operacion &(size_t)>;

    ado::RowArrays *arreglos(Uso uso, const std::vector<int> &columnas);
    bool hallarEnArreglos(const std::vector<Operacion> &ops, size_t desde, size_t hasta, QSet<QString> &halladas);
    void escribirPendientes(std::vector<Operacion> &ops, size_t desde, size_t fin, Conteo &conteo);
    void escribirLote(std::vector<Operacion> &ops, size_t desde, std::span<const QString> claves, Conteo &conteo,
                      bool partido = false);
    bool escritoEnConjunto(std::vector<Operacion> &ops, size_t desde, const std::vector<bool> &existe, Conteo &conteo);
    void escribirEnConjunto(std::vector<Operacion> &ops, size_t desde, const std::vector<bool> &existe, Conteo &conteo);
    std::vector<bool> existentes(const std::vector<Operacion> &ops, size_t desde, std::span<const QString> claves);
    QString sentenciaBusqueda(size_t filas) const;
    void escribirPorMitades(std::span<const size_t> filas, const EnConjunto &enConjunto, const OperacionDe &operacion,
                            long Conteo::*cuenta, Conteo &conteo, bool partida = false);
    void insertarLote(std::vector<Operacion *> filas, Conteo &conteo);
    void insertarEnSentencias(const std::vector<Operacion *> &filas, Conteo &conteo);
    void actualizarLote(std::vector<Cambio> filas, Conteo &conteo);
    void actualizarEnSentencias(const std::vector<Cambio> &filas, Conteo &conteo);
    size_t filasPorSentencia(size_t columnas) const;
    void verificarActualizadas(long filas, long afectadas) const;

    ado::Connection &m_cnn;
    const ado::EngineTraits &m_motor;
    // The lookups of the table in hand, and the rows written in it: see existentes().
    QString m_tablaBusquedas;
    QSet<QString> m_busquedas;
    long m_escritasTabla = 0;
    long m_escritasAlPreparar = 0;
    // The array statements of the table in hand, by use and column set (null: the columns
    // take no arrays).
    std::unordered_map<std::vector<int>, std::unique_ptr<ado::RowArrays>, HashColumnas> m_arreglos[3];
    // The rows refused while the batches in hand were written set-wise, and whether each for
    // its own values (esRechazoPropio): see escribirLote().
    struct Rechazada {
        Operacion *op = nullptr;
        bool propia = false;
    };
    std::vector<Rechazada> m_rechazadas;
};

} // namespace recepcion
