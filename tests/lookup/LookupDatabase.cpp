/*
 * Prepares the database for each lookup test and provides a presenter that answers a lookup from
 * code instead of from an operator. Setup runs the suite's own setup first, then remakes and fills
 * the tables, and reconnects last so that the connection knows the new columns. Teardown waits for
 * background reads before the suite's own teardown runs.
 */
#include "LookupDatabase.h"

#include "lookup/Lib_FrmCons3Logic.h"
#include "lookup/Lib_FrmCons3TreeLogic.h"

#include <QThreadPool>

#include <gtest/gtest.h>

void LookupDatabaseTest::SetUp()
{
    SuiteDatabaseTest::SetUp();
    // A skip or fatal failure in the base setup only returns from that function, so it has to be
    // asked for here before the tables are touched.
    if (IsSkipped() || HasFatalFailure())
        return;
    recreateTable(QStringLiteral("V_TA_RUBROS"),
                  QStringLiteral("IdRubro varchar(4) NOT NULL PRIMARY KEY, Descripcion varchar(60) NULL, Activo int"));
    // Codes are padded on the left to four characters, so they sort as numbers: 1, 2, 5, 12, 15,
    // 20. The window tests count on these six rows and on Tornillos standing fourth.
    for (const char *row : {"'  12', 'Tornillos', 1", "'   1', 'Arandelas', 1", "'   2', 'Tuercas', 1",
                            "'   5', 'Bulones', 0", "'  15', 'O''Brien', 1", "'  20', NULL, 1"})
        exec(QStringLiteral("INSERT INTO V_TA_RUBROS VALUES (%1)").arg(QString::fromLatin1(row)));
    recreateTable(
        QStringLiteral("VT_MA_ARTICULOS"),
        QStringLiteral("IDARTICULO varchar(25) NOT NULL PRIMARY KEY, DESCRIPCION varchar(200) NULL, "
                       "PRECIO1 numeric(18,4) NULL, PUNTOPEDIDO numeric(18,4) NULL, Stock numeric(18,4) NULL, "
                       "SUSPENDIDO int, Cantidad varchar(20) NULL"));
    recreateTable(QStringLiteral("V_MV_FALTANTES"),
                  QStringLiteral("FechaHora datetime NULL, IdArticulo varchar(25) NULL, Descripcion varchar(100) NULL, "
                                 "Usuario varchar(50) NULL"));
    recreateTable(QStringLiteral("V_TA_FAMILIAS"),
                  QStringLiteral("IdFamilia varchar(10) NOT NULL PRIMARY KEY, Descripcion varchar(60) NULL"));
    recreateTable(QStringLiteral("MA_POSICIONES"),
                  QStringLiteral("IDPOSICION varchar(10) NOT NULL PRIMARY KEY, DESCRIPCION varchar(60) NULL"));
    recreateTable(QStringLiteral("TA_CCOSTO"),
                  QStringLiteral("CODIGO varchar(10) NOT NULL PRIMARY KEY, DESCRIPCION varchar(60) NULL"));
    // gDB opened before these tables were remade: a new connection reads their new columns.
    ASSERT_NO_FATAL_FAILURE(reconnectGDB());
}

void LookupDatabaseTest::TearDown()
{
    // Reads a closed list left running end before the next test remakes the tables.
    QThreadPool::globalInstance()->waitForDone();
    SuiteDatabaseTest::TearDown();
}

void LookupDatabaseTest::config(const QString &key, const QString &value)
{
    // Deleting first leaves one row for the key, whether or not it was set before.
    exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = '%1'").arg(key));
    exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('%1', '%2')").arg(key, value));
}

void ScriptedPresenter::showList(lookup::Lib_FrmCons3Logic &form)
{
    // Counts the call even when no callback is set; the form is then left as it came.
    ++shown;
    if (list)
        list(form);
}

void ScriptedPresenter::showTree(lookup::Lib_FrmCons3TreeLogic &form)
{
    ++shown;
    if (tree)
        tree(form);
}
