#pragma once

#include "tests/support/SuiteDatabase.h"

#include <QString>

// The suite's database with gDB connected and a program folder of its own (SuiteDatabaseTest),
// the lookup tables emptied (a PostgreSQL database keeps them between the cases of one
// process) and small helpers for the rows the article form reads.
class ArticlesDatabaseTest : public testsupport::SuiteDatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // One TA_CONFIGURACION row (VALOR).
    void configurar(const QString &clave, const QString &valor);
    void cuenta(const QString &codigo, const QString &opcional, const QString &razonSocial, const QString &tipoVista);
    void unidad(const QString &codigo, const QString &descripcion);
    void rubro(const QString &codigo, const QString &descripcion);
    void tipo(const QString &codigo, const QString &descripcion);
    void lista(const QString &codigo, const QString &descripcion);
    void articulo(const QString &id, const QString &codigoBarra, const QString &descripcion);
    // The first row of a query as "a|b|c" ("<null>" for NULL); "" without a row.
    QString fila(const QString &sql);
    static QString pad(const QString &texto, int ancho) { return texto.rightJustified(ancho, QLatin1Char(' ')); }
};
