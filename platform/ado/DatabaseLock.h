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
    // own: when that session ended (a lost connection, a server restarted), a new one takes the
    // lock again if nobody else holds it; false when another does, or the server cannot be
    // reached. The embedded database's lock file must still be the one beside the database.
    virtual bool held() { return true; }
};

} // namespace ado
