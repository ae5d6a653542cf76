#pragma once

#include "tests/support/SuiteDatabase.h"

#include "platform/Variant.h"

#include <QString>
#include <QStringList>

// The sending's data on the suite's database (see tests/support/SuiteDatabase.h).
namespace pruebas {

// The master tables of a package as they are written: the views of the articles and prices
// are filled through their base tables.
QString tablaBase(const QString &tabla);

// Fills every table of the package with `filas` rows of varied values: accents, apostrophes
// and commas in texts, decimals, dates with and without a time of day, NULL, Booleans; keys
// right-aligned where the reception aligns them. Row i of a table is the same on every call.
void llenarMaestros(ado::Connection &cnn, int filas = 3);

// The rows of a table (or view) ordered by its columns, one line of text per row with every
// column a data line carries but DESDETRIGGER: what must survive a transmission.
QStringList filasComparables(ado::Connection &cnn, const QString &tabla);

} // namespace pruebas
