#pragma once

#include "DatabaseLock.h"
#include "Engine.h"
#include "Errors.h"
#include "Fields.h"
#include "Types.h"
#include "WriteGuard.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ado {

class Backend;
class Recordset;
struct SchemaColumn;

// ADO Connection. Every failing call fills Errors with exactly that call's
// errors and raises an Exception (the run-time error of the caller's handler).
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Provider=SQLite;Data Source=<file> | Provider=SQLOLEDB;... | Provider=OraOLEDB.Oracle.1;...
    // | Provider=PostgreSQL;... (see README). Raises errnum::ObjectOpen when already open.
    void Open(const QString &connectionString = QString(), const QString &user = QString(),
              const QString &password = QString(), long options = -1);
    void Close(); // raises errnum::ObjectClosed when not open
    ObjectState State() const;

    QString ConnectionString() const { return m_connectionString; }
    void setConnectionString(const QString &text);
    // The engine the connection string's provider names (also before Open).
    Engine engine() const { return m_engine; }
    const EngineTraits &traits() const { return traitsOf(m_engine); }
    int CommandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }
    int ConnectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(int seconds) { m_connectionTimeout = seconds; }
    int CursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(int location) { m_cursorLocation = location; }
    int IsolationLevel() const { return m_isolationLevel; }
    void setIsolationLevel(int level);
    // Whether a statement that fails inside a transaction rolls back alone, leaving the
    // transaction to go on (true, the default: SQL Server's way). False asks for the engine's
    // fastest road for many statements in one transaction, for callers that roll back the
    // whole transaction when a statement fails: on PostgreSQL statements are then prepared on
    // the server and none is wrapped in a savepoint, and after a failure every statement fails
    // (native 3930) until the caller rolls back, whole or to a savepoint it took (EngineTraits::
    // rollbackToSavepointStatement). SQLite and SQL Server always roll back the
    // statement alone. Kept across Close and Open; changing it on an open PostgreSQL
    // connection opens it again (not inside a transaction: raises).
    bool StatementRollback() const { return m_statementRollback; }
    void setStatementRollback(bool on);
    QString DefaultDatabase() const;
    void setDefaultDatabase(const QString &name);

    // Runs a statement or batch. Returns the last row set (closed recordset when none).
    // While the connection holds locks on its database (tryLock), what a text writes commits
    // only as long as they still hold: outside a transaction a text that may write runs in one
    // of its own, committed as CommitTrans commits; one that commits a transaction itself is
    // checked before it runs. Reads (SELECT, SET) run as they are.
    std::shared_ptr<Recordset> Execute(const QString &commandText, long *recordsAffected = nullptr, long options = -1);
    // Takes the named lock of the database without waiting, each engine its own way (see
    // LockName, tryLockDatabase): null while another session or process holds it. The lock is
    // held as long as the result lives, whatever the connection does meanwhile (Close, Open, a
    // setting that opens it again): a server's lock is held by a session of the lock's own.
    // A lock lost meanwhile is never taken again (HeldLock::held). A closed connection takes it
    // for the database its connection string names, before it opens. A lock the connection
    // holds on its database already is taken again at once (held until the last result goes;
    // one lost fails with native::LockLost). Raises like Open (errnum::ConnectionClosed without
    // a connection string).
    std::unique_ptr<HeldLock> tryLock(const LockName &lock);
    long BeginTrans();
    // While the connection holds locks on its database, it commits only when it still holds
    // them (HeldLock::held): otherwise the transaction is rolled back and CommitTrans raises
    // errnum::CommandFailed with native::LockLost, naming the lock and what happened to it.
    void CommitTrans();
    void RollbackTrans();
    // Whether every lock taken on the connection's database still holds (HeldLock::held); a
    // lost one is said in the log. True while it holds none.
    bool locksHeld();
    // For Command and Recordset, inside their own call: runs `statement`, which runs `sql` (a
    // command's text, no transaction words) or, without a text, changes rows, under the locks
    // as Execute runs a text.
    void runChecked(const QString &sql, const std::function<void()> &statement);
    void writeChecked(const std::function<void()> &statement);

    Errors &errors() { return m_errors; }
    const Errors &errors() const { return m_errors; }

    // Schema: table and view names; columns of one table in ordinal order.
    QStringList Tables();
    std::vector<SchemaColumn> Columns(const QString &table);

    // The backend, for Recordset; callers never reach engine handles.
    Backend *backend() const { return m_backend.get(); }

    // Runs `sql` on the backend with Errors bookkeeping (used by Recordset.Open).
    struct RawResult;
    std::shared_ptr<Recordset> run(const QString &sql, long *recordsAffected);

private:
    void requireOpen(const char *what) const;
    void runGuarded(WriteGuard::Effect effect, const std::function<void()> &statement);
    void requireLocksHeld();
    void commitChecked();
    void rollbackQuietly();
    [[noreturn]] void raiseFromBackend(const std::exception_ptr &failure, const QString &source);

    std::unique_ptr<Backend> m_backend;
    QString m_connectionString;
    Engine m_engine = Engine::SqlServer;
    int m_commandTimeout = 30;
    int m_connectionTimeout = 15;
    int m_cursorLocation = adUseServer;
    int m_isolationLevel = adXactReadCommitted;
    bool m_statementRollback = true;
    Errors m_errors;
    QString m_user; // as Open was given them, for a session of a lock's own
    QString m_password;
    WriteGuard m_guard; // the locks taken, and the check of the writes against them
};

} // namespace ado
