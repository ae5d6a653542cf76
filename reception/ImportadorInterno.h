#pragma once

// The import's structures its parts share: the table's plan, and the operations its lines
// come to.

#include "EscritorFilas.h"
#include "ImportadorTabla.h"
#include "ReglasTablas.h"
#include "TablaLocal.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace recepcion {

// How one table's lines become rows. Made before the table's lines are read and never
// changed after: the reading thread reads it while the writes go on.
struct PlanTabla {
    QString tabla;
    const ReglaTabla *regla = nullptr;
    QStringList campos;                  // the control file's field list
    QString errorCampos;                 // why the field list was refused ("" when it was not)
    bool enControl = false;              // the control file names the table
    QStringList nombresDatos;            // the names the data lines carry: the list without RECEPCION/TRANSMISION
    std::vector<int> columnaDe;          // per data position: the local column, -1 when the table lacks it
    int columnaRecepcion = -1;           // the local RECEPCION column when the field list names it
    std::vector<int> posClave;           // per key term: its data position, -1 when the list lacks it
    std::vector<int> columnaClave;       // per key term: its local column, -1 when the table lacks it
    std::vector<ReglaDeColumna> reglaDe; // per data position: its column rule, resolved once
    std::vector<int> claveDe;            // per data position: the key term it holds, -1 for none
    bool precios = true;
    bool admiteMas = false; // lines may carry more values (a joined price row) than the list
    std::optional<TablaLocal> local;
    QString errorLocal;      // why the local table could not be read
    QString sqlBusqueda;     // SELECT 1 ... WHERE <key>
    QString condicionClave;  // " WHERE k1 = ? AND k2 = ?"
    QString numeroRecepcion; // written into RECEPCION

    // The control file gives the table no field list: its lines are refused as one, said once
    // rather than line by line (a table without a key writes none of them anyway).
    bool withoutFieldList() const { return campos.isEmpty() && regla; } // none, or one refused
    bool esClave(int columna) const
    {
        return std::find(columnaClave.begin(), columnaClave.end(), columna) != columnaClave.end();
    }
    int posicion(const QString &nombre) const
    {
        for (qsizetype i = 0; i < nombresDatos.size(); ++i) {
            if (nombresDatos[i].compare(nombre, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }
};

struct Operacion {
    // Rechazo: a line rejected while rows before it wait to be written; it is reported after
    // them, so that the error file keeps the order of the lines.
    enum class Tipo { Fila, BorradoPrecio, BorradoAsiento, Rechazo };
    Tipo tipo = Tipo::Fila;
    long linea = 0;
    QString texto;
    QString motivo;         // Rechazo: why
    bool informado = false; // Rechazo: in the error file already (a replay goes past it)
    Valores clave;
    std::vector<int> columnas; // local columns written, in statement order
    Valores valores;           // their values
};

enum class Efecto { Insertada, Modificada, Ninguno };

// Rows inserted and modified: a group's, counted until it is committed.
struct Conteo {
    long inserciones = 0;
    long modificaciones = 0;
    void contar(Efecto efecto);
};

// The lines of the accounting entry in hand.
struct ImportadorTabla::Asiento {
    QString clave;                 // PERIODO,TIPO_REG,MES_OPERATIVO,NUMERO ASIENTO of the entry
    std::vector<Operacion> lineas; // the entry's lines, ready to write
    QStringList rechazos;          // why each line could not be prepared ("" when it could)
    QString fecha;                 // FECHA of the entry's last line
};

} // namespace recepcion
