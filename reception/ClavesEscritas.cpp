#include "ClavesEscritas.h"

#include "platform/ado/TextCollation.h"

#include <algorithm>

namespace recepcion {

namespace {

constexpr int kTendencia = 16; // rows of memory for "most rows were there"

} // namespace

void ClavesEscritas::empezar(bool vacia, bool clavesDeTexto)
{
    m_huellas.clear();
    m_vacia = vacia && clavesDeTexto;
    m_tendencia = 0;
}

ClavesEscritas::Via ClavesEscritas::via(const Valores &clave, bool actualizable)
{
    m_conHuella = m_vacia && huella(clave, m_huella);
    if (m_conHuella && !m_huellas.contains(m_huella))
        return Via::Insercion;
    if (actualizable && m_tendencia > 0)
        return Via::Actualizacion;
    return Via::Busqueda;
}

void ClavesEscritas::insertada(const Valores &clave, const Valores &columnasClave)
{
    if (!m_vacia)
        return;
    quint64 escrita = m_huella;
    const bool igual = columnasClave == clave; // as a rule the key is written as it is looked up
    if (!m_conHuella || columnasClave.size() != clave.size() || (!igual && !huella(columnasClave, escrita))) {
        m_vacia = false; // a key not told: every row is looked up from now on
        m_huellas.clear();
        return;
    }
    m_huellas.insert(m_huella);
    if (escrita != m_huella)
        m_huellas.insert(escrita);
}

void ClavesEscritas::encontrada(bool si)
{
    m_tendencia = std::clamp(m_tendencia + (si ? 1 : -1), -kTendencia, kTendencia);
}

// Each term's collation elements (TextCollation: the keys VKTEXT joins give the same ones),
// trailing blanks aside, mixed in two at a time. False for a key that is not all text (a Null
// term included: it matches no row, and its row is looked up).
bool ClavesEscritas::huella(const Valores &clave, quint64 &out)
{
    const auto mezclar = [](quint64 h) {
        h ^= h >> 31;
        h *= 0x9E3779B97F4A7C15ULL;
        return h ^ (h >> 29);
    };
    quint64 h = 0x243F6A8885A308D3ULL;
    for (const platform::Variant &v : clave) {
        const QString *t = v.text();
        if (!t)
            return false;
        qsizetype n = t->size();
        while (n > 0 && t->at(n - 1) == u' ')
            --n;
        const char16_t *c = reinterpret_cast<const char16_t *>(t->constData());
        // A UTF-16 unit's elements take 32 bits: two to a word.
        ado::TextCollation::Element elementos[ado::TextCollation::kMaxElements];
        quint64 palabra = 0, cuantos = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const int k = ado::TextCollation::elements(c[i], elementos);
            for (int e = 0; e < k; ++e) {
                palabra = (palabra << 32) | elementos[e];
                if ((++cuantos & 1) == 0) {
                    h = mezclar(h ^ palabra);
                    palabra = 0;
                }
            }
        }
        h = mezclar(h ^ palabra ^ (cuantos << 48)); // the rest, and the term's length
    }
    out = h;
    return true;
}

} // namespace recepcion
