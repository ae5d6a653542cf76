#pragma once

#include "tests/support/ProgramSandbox.h"
#include "tests/support/TestDatabase.h"

#include "platform/ui/Operator.h"

#include <QString>

class DB_Dll;

namespace testsupport {

// Drops every table and view of the suite's scripts (views first), then makes the suite's
// database on `cnn`, so that a PostgreSQL database that earlier cases of the process used
// starts clean.
void createSuiteDatabase(ado::Connection &cnn);

// Opens `db` on the suite's database at `connectionString` as the program does, as the
// user "ana".
void openSuiteDatabase(DB_Dll &db, const QString &connectionString);

// The first column of the first row of a query as text; "<null>" for NULL, "" without a row.
QString scalar(ado::Connection &cnn, const QString &sql);

// A test database holding the suite's schema, run in a ProgramSandbox (a program folder of
// its own, a scripted operator that fails the test on any unexpected question, the globals
// reset), with the shared gDB connected to it. Each suite derives its own data from it.
class SuiteDatabaseTest : public DatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a statement on the fixture's own connection (not through gDB).
    void exec(const QString &sql);
    QString scalar(const QString &sql);
    // Rows of a table, or of those that meet `condition` (an SQL condition) when given.
    long count(const QString &table, const QString &condition = QString());
    // Connects gDB afresh to this test's database: after a closing released it, or to read
    // tables remade since it was opened.
    void reconnectGDB();

    platform::ScriptedOperator &operatorScript() { return m_sandbox.operatorScript(); }
    // The program folder of this test (IMAESTROS_HOME-like; removed afterwards).
    QString home() const { return m_sandbox.home(); }
    // A folder under the program folder, created when missing.
    QString folder(const QString &name) const { return m_sandbox.folder(name); }

private:
    ProgramSandbox m_sandbox;
};

} // namespace testsupport
