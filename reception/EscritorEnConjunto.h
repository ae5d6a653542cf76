#pragma once

#include "EscritorGrupo.h"

#include <QSet>
#include <QString>

#include <utility>
#include <vector>

namespace ado {
struct EngineTraits;
}

namespace recepcion {

// A group's rows written set-wise when the group closes, or when an operation that is no
// row comes (the rows before it go first): its keys looked up in a few statements, its new
// rows in multi-row INSERTs and its changed rows in one UPDATE per column set. A key seen
// twice starts a new batch, so that the later line updates what the earlier one wrote, as
// one row at a time would.
class EscritorEnConjunto final : public EscritorGrupo {
public:
    EscritorEnConjunto(ado::Connection &cnn, EscritorFilas &filas, bool soloAltas);
    size_t escribir(const std::vector<Operacion> &ops, size_t desde, bool cierre, Conteo &conteo) override;

private:
    void escribirPendientes(const std::vector<Operacion> &ops, size_t desde, size_t fin, Conteo &conteo);
    void escribirLote(const std::vector<Operacion> &ops, size_t desde, size_t hasta, Conteo &conteo);
    std::vector<bool> existentes(const std::vector<Operacion> &ops, size_t desde, size_t hasta);
    QString sentenciaBusqueda(size_t filas) const;
    void insertarLote(const std::vector<const Operacion *> &filas);
    void actualizarLote(const std::vector<std::pair<std::vector<int>, Valores>> &filas);
    size_t filasPorSentencia(size_t columnas) const;

    ado::Connection &m_cnn;
    const ado::EngineTraits &m_motor;
    // The lookups of the table in hand, and the rows written in it: see existentes().
    QString m_tablaBusquedas;
    QSet<QString> m_busquedas;
    long m_escritasTabla = 0;
    long m_escritasAlPreparar = 0;
};

} // namespace recepcion
