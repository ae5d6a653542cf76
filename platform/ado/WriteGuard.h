#pragma once

#include "DatabaseLock.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace ado {

class Backend;
struct LockTarget;

// The named locks a connection took on its databases (Connection::tryLock), and the check of
// its writes against them: while a lock taken on a database has a holder, what the connection
// writes there commits only as long as every lock taken there still holds. A lock found lost
// is said once in the log; it is never taken again (HeldLock::held).
class WriteGuard {
public:
    // What a statement text may do to the database.
    enum class Effect {
        Reads,                // SELECT or session settings (SET) only
        Writes,               // anything else: its commit is checked
        ControlsTransactions, // begins, commits or rolls back a transaction of its own
    };
    // SQL Server's dialect, told by its words outside literals and comments: a text that
    // begins with SELECT or SET and holds no word that changes data (INTO, INSERT, EXEC...)
    // reads; BEGIN TRAN, COMMIT, ROLLBACK or SAVE TRAN anywhere control transactions.
    static Effect effectOf(QStringView sql);

    WriteGuard();
    ~WriteGuard();
    WriteGuard(const WriteGuard &) = delete;
    WriteGuard &operator=(const WriteGuard &) = delete;

    // Takes `lock` of the database `database` names (a connection string; `target` says how
    // to reach it) without waiting: null while another session or process holds it. A lock
    // taken here on that database already is shared at once, held until its last share goes;
    // one found lost fails as requireHeld does. Fails like Backend::open.
    std::unique_ptr<HeldLock> tryLock(const QString &database, const LockTarget &target, const LockName &lock,
                                      int timeoutSeconds);
    // Whether a lock taken on `database` still has a holder: writes there are checked.
    bool guards(const QString &database) const;
    // Throws BackendFailure (errnum::CommandFailed, native::LockLost, naming the lock and what
    // happened to it) unless every lock taken on `database` still holds.
    void requireHeld(const QString &database);

private:
    struct Hold {
        LockName name;
        QString database; // the connection string it was taken on
        std::weak_ptr<HeldLock> lock;
        bool said = false; // its loss is in the log
    };
    [[noreturn]] void failLost(Hold &hold, const HeldLock &lock);

    std::vector<Hold> m_locks;
    std::unique_ptr<Backend> m_session; // a lock's own session, kept between tries
    QString m_sessionFor;               // the connection string it was opened with
};

} // namespace ado
