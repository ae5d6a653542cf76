#pragma once

#include "PostgresAdmin.h"
#include "Schema.h"

#include "platform/Result.h"

#include <QString>

namespace schema {

// The suite's database on a PostgreSQL server, made from the program's own connection
// items (server text "%host:port", database, user, password): the database and its set-up,
// the suite's objects through the program's data layer, and the statistics database and
// login where start-up looks for them.
class PostgresInit {
public:
    PostgresInit(const QString &servidor, const QString &base, const QString &usuario, const QString &clave);

    // Creates the database when missing (an existing one without the suite's objects is
    // used; one with them is refused), the statistics database and its login when missing,
    // then the suite's objects and `rows`, all or nothing.
    platform::Status create(const ConfigurationRows &rows);
    // Writes `rows` into an existing suite database.
    platform::Status configure(const ConfigurationRows &rows);

private:
    QString connectionStringFor(const QString &database, const QString &usuario, const QString &clave) const;
    platform::Result<bool> holdsSuite();
    platform::Status ensureStatistics();
    platform::Status createStatistics(const QString &database);
    platform::Status ensureDatabase(const QString &name, bool &created);
    platform::Status fillSuite(const ConfigurationRows &rows);
    platform::Status undoCreated(const QString &name, const platform::Status &why);

    QString m_servidor;
    QString m_base;
    QString m_usuario;
    QString m_clave;
    PostgresAdmin m_admin;
};

} // namespace schema
