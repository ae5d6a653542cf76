#pragma once

#include "DatabaseLock.h"
#include "Types.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace ado {

// The engine behind a connection. Statements are written in SQL Server's dialect whatever the
// engine; callers ask the engine only for what that dialect cannot say alike everywhere.
enum class Engine { SqlServer, PostgreSQL, SQLite, Oracle };

// What callers may ask of an engine instead of naming it.
struct EngineTraits {
    Engine engine = Engine::SqlServer;
    // Server engines, where a round trip costs more than the statement: rows are worth
    // writing and looking up many to a statement.
    bool server = true;
    // Multi-row "INSERT ... VALUES (...), (...)": the most rows and bound values one
    // statement takes (0 rows: the engine takes one row per VALUES).
    int maxValuesRows = 1000;
    int maxParameters = 2000;
    // Rows bound as one array per column (RowArrays): any number of rows to a statement.
    bool arrays = false;

    // The name a table private to the session is created and used under ("#name" on SQL
    // Server, where SELECT INTO makes it; a TEMP table elsewhere).
    QString temporaryTable(const QString &name) const;
    // Creates `table` (named by temporaryTable) with the columns and no rows of `select`.
    QString createTemporaryTable(const QString &table, const QString &select) const;
    // Whether a table private to the session can be made inside a transaction (Oracle's are
    // made by definitions, which end it).
    bool sessionTemporaryTables() const;
    // Whether a table made by createTemporaryTable compares its text and dates otherwise than
    // the columns it copied (SQLite's copy keeps their affinity, not their collation): lookups
    // of the copied key in the source then need temporaryKeyIndex().
    bool temporaryNeedsKeyIndex() const;
    // Indexes temporary `table` by `columns`, each compared as a column of `types[i]` (an ADO
    // type) is; empty where temporaryNeedsKeyIndex() is false.
    QString temporaryKeyIndex(const QString &table, const QStringList &columns,
                              const std::vector<DataType> &types) const;
    // Run first in a transaction so that all of its reads see one moment of the database;
    // empty where beginning the transaction does it (SQLite takes the write lock).
    QString snapshotStatement() const;
    // Run after that transaction ended, to give the session its own `isolationLevel` (an ADO
    // IsolationLevel) back; empty where the snapshot ended with its transaction.
    QString endSnapshotStatement(int isolationLevel) const;
    // Takes the session's `lock` without waiting, answering one value that lockTaken() reads;
    // unlockStatement() releases it. Empty where the engine's lock is no statement (SQLite's
    // is a file beside the database; runs on Oracle take none).
    QString tryLockStatement(const LockName &lock) const;
    bool lockTaken(long long answer) const;
    QString unlockStatement(const LockName &lock) const;
    // Run first in a transaction whose lookups by key run against a table growing under it:
    // the planner is to keep to the key's index. Empty where the engine needs no hint.
    QString indexLookupHint() const;
    // Gives a freshly filled temporary table's size to the planner; empty where not needed.
    QString analyzeStatement(const QString &table) const;
    // A statement that fails inside a transaction is undone alone by the engine itself, and the
    // transaction goes on, whatever the connection's statement rollback (SQLite). Elsewhere a
    // caller that means to go on after a failed statement takes a savepoint before it.
    bool failedStatementUndoneAlone() const;
    // The savepoint `name` of the transaction in hand: the statement that takes it, the one that
    // takes the transaction back to it (undoing what followed it, a failed statement included:
    // the transaction goes on from there) and the one that lets it go, empty where it goes with
    // the transaction. On SQL Server none is taken before the transaction's first statement
    // (implicit transactions begin with it): going back to it then fails, and the caller rolls
    // back the whole transaction instead.
    QString savepointStatement(const QString &name) const;
    QString rollbackToSavepointStatement(const QString &name) const;
    QString releaseSavepointStatement(const QString &name) const;
    // Whether `sql` is a rollbackToSavepointStatement(): it runs in a transaction that failed.
    bool rollsBackToSavepoint(const QString &sql) const;
};

// The engine a connection string's provider names: "SQLite", "PostgreSQL", "OraOLEDB…" and
// "MSDAORA" (Oracle); anything else is served as SQL Server.
Engine engineOfProvider(const QString &provider);
const EngineTraits &traitsOf(Engine engine);

} // namespace ado
