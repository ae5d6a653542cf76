#include "PostgresAdmin.h"

#include <libpq-fe.h>

#include <QByteArray>

#include <utility>

namespace schema {

namespace {

QString errorOf(const PGconn *connection) { return QString::fromUtf8(PQerrorMessage(connection)).trimmed(); }

} // namespace

PostgresAdmin::PostgresAdmin(Server server) : m_server(std::move(server)) {}

PostgresAdmin::~PostgresAdmin() { close(); }

void PostgresAdmin::close()
{
    if (m_connection)
        PQfinish(m_connection);
    m_connection = nullptr;
}

platform::Status PostgresAdmin::connect(const QString &database)
{
    close();
    const QByteArray host = m_server.host.toUtf8(), port = m_server.port.toUtf8(), user = m_server.user.toUtf8(),
                     password = m_server.password.toUtf8(), dbname = database.toUtf8();
    const char *const keywords[] = {"host", "port", "user", "password", "dbname", "connect_timeout", "client_encoding",
                                    nullptr};
    const char *const values[] = {host.isEmpty() ? nullptr : host.constData(),
                                  port.isEmpty() ? nullptr : port.constData(),
                                  user.isEmpty() ? nullptr : user.constData(),
                                  password.isEmpty() ? nullptr : password.constData(),
                                  dbname.constData(),
                                  "15",
                                  "UTF8",
                                  nullptr};
    m_connection = PQconnectdbParams(keywords, values, 0);
    if (PQstatus(m_connection) == CONNECTION_OK)
        return {};
    const QString why = errorOf(m_connection);
    close();
    return platform::Status::failure(QStringLiteral("no se pudo conectar con la base %1 del servidor %2:%3 como %4: %5")
                                         .arg(database, m_server.host, m_server.port, m_server.user, why));
}

platform::Status PostgresAdmin::connectMaintenance()
{
    platform::Status first = connect(QStringLiteral("postgres"));
    if (first.ok() || connect(QStringLiteral("template1")).ok())
        return {};
    return first;
}

platform::Status PostgresAdmin::run(const QString &sql)
{
    if (!m_connection)
        return platform::Status::failure(QStringLiteral("sin conexión con el servidor"));
    PGresult *result = PQexec(m_connection, sql.toUtf8().constData());
    const ExecStatusType status = PQresultStatus(result);
    const QString why = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    PQclear(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
        return {};
    return platform::Status::failure(why.isEmpty() ? errorOf(m_connection) : why);
}

platform::Result<bool> PostgresAdmin::exists(const char *query, const QString &name)
{
    if (!m_connection)
        return platform::Result<bool>::failure(QStringLiteral("sin conexión con el servidor"));
    const QByteArray value = name.toUtf8();
    const char *const params[] = {value.constData()};
    PGresult *result = PQexecParams(m_connection, query, 1, nullptr, params, nullptr, nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        const QString why = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
        PQclear(result);
        return platform::Result<bool>::failure(why);
    }
    const bool found = PQntuples(result) > 0;
    PQclear(result);
    return found;
}

platform::Result<bool> PostgresAdmin::databaseExists(const QString &name)
{
    return exists("SELECT 1 FROM pg_catalog.pg_database WHERE datname = $1", name);
}

platform::Result<bool> PostgresAdmin::roleExists(const QString &name)
{
    return exists("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = $1", name);
}

platform::Result<bool> PostgresAdmin::tableExists(const QString &name)
{
    return exists("SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                  "WHERE lower(c.relname) = lower($1) AND c.relkind IN ('r', 'v', 'p') "
                  "AND n.nspname = ANY (pg_catalog.current_schemas(false))",
                  name);
}

platform::Status PostgresAdmin::createDatabase(const QString &name)
{
    // template0: a copy of template1 would bring whatever was added to it.
    return run(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(identifier(name)));
}

platform::Status PostgresAdmin::dropDatabase(const QString &name)
{
    return run(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(identifier(name)));
}

platform::Status PostgresAdmin::createLoginRole(const QString &name, const QString &password)
{
    return run(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2").arg(identifier(name), literal(password)));
}

QString PostgresAdmin::identifier(const QString &name) const
{
    QString quoted = name;
    return QLatin1Char('"') + quoted.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QString PostgresAdmin::literal(const QString &value) const
{
    QString quoted = value;
    return QLatin1Char('\'') + quoted.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace schema
