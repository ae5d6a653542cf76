#pragma once

#include <QString>

namespace ado {

// A lock of the database that every program taking it under the same names shares, never
// waited for (Connection::tryLock). Each engine names it its own way.
struct LockName {
    QString resource;  // SQL Server: the application lock's resource, of the session
    long long key = 0; // PostgreSQL: the advisory lock's key, of the session
    // SQLite: the file "<database file><fileSuffix>" beside the database, locked by the
    // process (a killed process releases it)
    QString fileSuffix;
};

// A lock taken, released when destroyed. A server session that ended took its lock along.
class HeldLock {
public:
    virtual ~HeldLock() = default;
};

} // namespace ado
