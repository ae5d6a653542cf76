#pragma once

#include "platform/Result.h"

#include <QString>

struct pg_conn;

namespace schema {

// What the database maker asks of a PostgreSQL server beyond the program's own data layer:
// databases and login roles, and the set-up script in the server's own dialect (through
// libpq, since that script is no T-SQL). Names are passed as they are and quoted here.
class PostgresAdmin {
public:
    struct Server {
        QString host; // a name, an address or a socket folder
        QString port;
        QString user;
        QString password;
    };
    explicit PostgresAdmin(Server server);
    ~PostgresAdmin();
    PostgresAdmin(const PostgresAdmin &) = delete;
    PostgresAdmin &operator=(const PostgresAdmin &) = delete;

    // Connects to `database` (closing the connection before); a failure says why.
    platform::Status connect(const QString &database);
    // Connects to the server's maintenance database ("postgres", else "template1").
    platform::Status connectMaintenance();

    platform::Result<bool> databaseExists(const QString &name);
    platform::Result<bool> roleExists(const QString &name);
    // A table or view of that name (any case) on the connected database's search path.
    platform::Result<bool> tableExists(const QString &name);
    platform::Status createDatabase(const QString &name);
    platform::Status dropDatabase(const QString &name);
    platform::Status createLoginRole(const QString &name, const QString &password);
    // Runs a script of several statements on the connected database, as one.
    platform::Status run(const QString &sql);
    QString identifier(const QString &name) const;
    QString literal(const QString &value) const;

private:
    platform::Result<bool> exists(const char *query, const QString &name);
    void close();

    Server m_server;
    pg_conn *m_connection = nullptr;
};

} // namespace schema
