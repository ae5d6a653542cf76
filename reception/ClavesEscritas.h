#pragma once

#include "EscritorFilas.h"

#include <QSet>

namespace recepcion {

// What the embedded engine's row-at-a-time writes learn of a table's keys, so that most rows
// need no lookup before they are written:
// - in a table that held no rows when its import began, a key the import never wrote cannot
//   be there: the row is inserted at once;
// - in a table whose rows mostly exist, a row is updated first and inserted only when the
//   update found nothing.
// Either way the row ends as the lookup would have left it. Keys are told apart as the text
// columns compare them (case and trailing blanks aside), through a fingerprint: two keys the
// table holds for one never get two fingerprints, and a fingerprint shared by chance only
// sends the row to its lookup.
class ClavesEscritas {
public:
    enum class Via { Busqueda, Actualizacion, Insercion };

    // A table's import begins: whether the table holds rows, and whether its key terms are all
    // text (a number key compares by value, which fingerprints do not follow).
    void empezar(bool vacia, bool clavesDeTexto);
    // How the row of `clave` is written; `actualizable`: an update can write it (it has columns
    // besides its key, and existing rows are to be updated).
    Via via(const Valores &clave, bool actualizable);
    // The row via() was last asked about was inserted: its key as looked up, and the values its
    // key columns were given (fewer when the insert did not give them all).
    void insertada(const Valores &clave, const Valores &columnasClave);
    // Whether the row written found its key in the table.
    void encontrada(bool si);

private:
    static bool huella(const Valores &clave, quint64 &out);

    QSet<quint64> m_huellas;
    quint64 m_huella = 0; // of the key via() was last asked about
    bool m_conHuella = false;
    bool m_vacia = false;
    int m_tendencia = 0; // above zero: most rows of late were there
};

} // namespace recepcion
