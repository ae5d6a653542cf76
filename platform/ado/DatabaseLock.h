#pragma once

#include <QString>

namespace ado {

// A lock of the database that every program taking it under the same names shares, never
// waited for (Connection::tryLock). Each engine names it its own way.
struct LockName {
    QString resource;  // SQL Server: the application lock's resource, of the session
    long long key = 0; // PostgreSQL: the advisory lock's key, of the session
    // SQLite: the file "<database file><fileSuffix>" beside the database (its real path, links
    // resolved), locked by the process (a killed process releases it)
    QString fileSuffix;

    bool operator==(const LockName &) const = default;
};

// A lock taken, released when destroyed.
class HeldLock {
public:
    virtual ~HeldLock() = default;
    // Whether the lock is still its holder's. A server's lock lives on a session of the lock's
    // own, the embedded database's on the lock file beside it. Once that session ended (a lost
    // connection, a server restarted, the session ended by the server or an administrator) or
    // that file was removed or replaced, another program may have held the lock meanwhile, and
    // nothing tells whether one did: the lock is lost for good, never taken again.
    virtual bool held() { return true; }
    // What happened to a lost lock, said the way the log says it; empty while it holds.
    virtual QString loss() const { return QString(); }
};

} // namespace ado
