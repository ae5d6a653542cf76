#pragma once

#include "EscritorGrupo.h"

#include <QSet>
#include <QString>

#include <memory>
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
// the engine can convert goes in the multi-row statements instead.
class EscritorEnConjunto final : public EscritorGrupo {
public:
    EscritorEnConjunto(ado::Connection &cnn, EscritorFilas &filas, bool soloAltas);
    ~EscritorEnConjunto() override;
    void empezarTabla(std::shared_ptr<const PlanTabla> plan) override;
    size_t escribir(const std::vector<Operacion> &ops, size_t desde, bool cierre, Conteo &conteo) override;

private:
    enum class Uso : unsigned char { Busqueda, Insercion, Actualizacion };
    ado::RowArrays *arreglos(Uso uso, const std::vector<int> &columnas);
    bool hallarEnArreglos(const std::vector<Operacion> &ops, size_t desde, size_t hasta, QSet<QString> &halladas);
    void escribirPendientes(const std::vector<Operacion> &ops, size_t desde, size_t fin, Conteo &conteo);
    void escribirLote(const std::vector<Operacion> &ops, size_t desde, const std::vector<QString> &claves,
                      Conteo &conteo);
    std::vector<bool> existentes(const std::vector<Operacion> &ops, size_t desde, const std::vector<QString> &claves);
    QString sentenciaBusqueda(size_t filas) const;
    void insertarLote(std::vector<const Operacion *> filas);
    void insertarEnSentencias(const std::vector<const Operacion *> &filas);
    void actualizarLote(std::vector<std::pair<std::vector<int>, Valores>> filas);
    void actualizarEnSentencias(const std::vector<std::pair<std::vector<int>, Valores>> &filas);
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
};

} // namespace recepcion
