#include "PostgresInit.h"

#include "core/Inicio.h"
#include "db/DB_Dll.h"
#include "platform/ado/Backend.h"
#include "platform/ado/Connection.h"

#include <functional>

namespace schema {

namespace {

using platform::Status;

const QString kConfiguracion = QStringLiteral("TA_CONFIGURACION");

PostgresAdmin::Server serverOf(const QString &servidor, const QString &usuario, const QString &clave)
{
    const ado::ConnectionString cs =
        ado::ConnectionString::parse(DB_Dll::connStringPara(servidor, QStringLiteral("postgres"), usuario, clave));
    return {cs.value(QStringLiteral("Server")), cs.value(QStringLiteral("Port")), usuario, clave};
}

// Opens the program's own kind of connection and runs `work` on it.
Status onConnection(const QString &connectionString, const QString &database,
                    const std::function<Status(ado::Connection &)> &work)
{
    ado::Connection connection;
    try {
        connection.Open(connectionString);
    } catch (const platform::RuntimeError &error) {
        return Status::failure(
            QStringLiteral("no se pudo abrir la base %1 por ODBC: %2").arg(database, error.Description()));
    }
    Status status = work(connection);
    connection.Close();
    return status;
}

bool holdsTable(ado::Connection &connection, const QString &name)
{
    for (const QString &table : connection.Tables())
        if (table.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

PostgresInit::PostgresInit(const QString &servidor, const QString &base, const QString &usuario, const QString &clave)
    : m_servidor(servidor), m_base(base.trimmed()), m_usuario(usuario), m_clave(clave),
      m_admin(serverOf(servidor, usuario, clave))
{}

QString PostgresInit::connectionStringFor(const QString &database, const QString &usuario, const QString &clave) const
{
    return DB_Dll::connStringPara(m_servidor, database, usuario, clave);
}

Status PostgresInit::create(const ConfigurationRows &rows)
{
    if (Status status = m_admin.connectMaintenance(); !status.ok())
        return status;
    const platform::Result<bool> exists = m_admin.databaseExists(m_base);
    if (!exists.ok())
        return Status::failure(exists.message());
    if (exists.value()) {
        const platform::Result<bool> holds = holdsSuite();
        if (!holds.ok())
            return Status::failure(holds.message());
        if (holds.value())
            return Status::failure(QStringLiteral("la base %1 ya tiene los objetos de la suite; no se modifica "
                                                  "(--configurar escribe filas de TA_CONFIGURACION en ella)")
                                       .arg(m_base));
    }
    // The statistics database first: nothing of the suite's is made when it cannot be.
    if (Status status = ensureStatistics(); !status.ok())
        return status;
    bool created = false;
    Status status = ensureDatabase(m_base, created);
    if (status.ok())
        status = fillSuite(rows);
    return status.ok() || !created ? status : undoCreated(m_base, status);
}

Status PostgresInit::configure(const ConfigurationRows &rows)
{
    return onConnection(connectionStringFor(m_base, m_usuario, m_clave), m_base, [&](ado::Connection &connection) {
        if (!holdsTable(connection, kConfiguracion))
            return Status::failure(QStringLiteral("la base %1 no tiene las tablas de la suite (falta %2); créela "
                                                  "con imaestros-dbinit sin --configurar")
                                       .arg(m_base, kConfiguracion));
        return writeConfiguration(connection, rows);
    });
}

platform::Result<bool> PostgresInit::holdsSuite()
{
    if (Status status = m_admin.connect(m_base); !status.ok())
        return platform::Result<bool>::failure(status.message());
    return m_admin.tableExists(kConfiguracion);
}

Status PostgresInit::ensureDatabase(const QString &name, bool &created)
{
    created = false;
    if (Status status = m_admin.connectMaintenance(); !status.ok())
        return status;
    const platform::Result<bool> exists = m_admin.databaseExists(name);
    if (!exists.ok())
        return Status::failure(exists.message());
    if (!exists.value()) {
        const Status made = m_admin.createDatabase(name);
        if (!made.ok()) {
            // another run may have made it meanwhile
            const platform::Result<bool> again = m_admin.databaseExists(name);
            if (!again.ok() || !again.value())
                return Status::failure(QStringLiteral("no se pudo crear la base %1: %2 (el usuario %3 necesita el "
                                                      "permiso CREATEDB, o que un administrador la cree vacía con "
                                                      "dueño %3)")
                                           .arg(name, made.message(), m_usuario));
        } else {
            created = true;
        }
    }
    if (Status status = m_admin.connect(name); !status.ok())
        return status;
    if (Status status = m_admin.run(postgresSetupScript()); !status.ok())
        return Status::failure(
            QStringLiteral("no se pudo preparar la base %1 (postgresql/00-setup.sql): %2").arg(name, status.message()));
    return {};
}

Status PostgresInit::fillSuite(const ConfigurationRows &rows)
{
    return onConnection(connectionStringFor(m_base, m_usuario, m_clave), m_base, [&](ado::Connection &connection) {
        try {
            connection.BeginTrans();
            Status status = createSuiteDatabase(connection);
            if (status.ok())
                status = writeConfiguration(connection, rows);
            if (status.ok())
                connection.CommitTrans();
            else
                connection.RollbackTrans();
            return status.ok() ? status : Status::failure(QStringLiteral("%1: %2").arg(m_base, status.message()));
        } catch (const platform::RuntimeError &error) {
            return Status::failure(QStringLiteral("%1: %2").arg(m_base, error.Description()));
        }
    });
}

Status PostgresInit::ensureStatistics()
{
    const ModGlobal::LoginEstadisticas login = ModGlobal::loginEstadisticas();
    // The statistics database is shared by every suite database of the server: two makers
    // at once would both run its set-up script. One waits for the other on a lock held in
    // the maintenance database, which every maker connects to, until this one is done.
    PostgresAdmin turno(serverOf(m_servidor, m_usuario, m_clave));
    if (Status status = turno.connectMaintenance(); !status.ok())
        return status;
    if (Status status =
            turno.run(QStringLiteral("SELECT pg_advisory_lock(hashtext('imaestros-dbinit VK_ESTADISTICAS'))"));
        !status.ok())
        return status;
    if (Status status = m_admin.connectMaintenance(); !status.ok())
        return status;
    const platform::Result<bool> role = m_admin.roleExists(login.usuario);
    if (!role.ok())
        return Status::failure(role.message());
    if (!role.value()) {
        const Status made = m_admin.createLoginRole(login.usuario, login.clave);
        const platform::Result<bool> again =
            made.ok() ? platform::Result<bool>(true) : m_admin.roleExists(login.usuario);
        if (!again.ok() || !again.value())
            return Status::failure(QStringLiteral("no se pudo crear el usuario %1 con el que el programa abre la base "
                                                  "de estadísticas: %2 (el usuario %3 necesita el permiso CREATEROLE, "
                                                  "o que un administrador lo cree: CREATE ROLE \"%1\" LOGIN PASSWORD "
                                                  "'%4')")
                                       .arg(login.usuario, made.message(), m_usuario, login.clave));
    }
    const platform::Result<bool> exists = m_admin.databaseExists(login.base);
    if (!exists.ok())
        return Status::failure(exists.message());
    if (exists.value())
        return {}; // shared by every suite database of the server: left as it is
    bool created = false;
    const Status made = ensureDatabase(login.base, created);
    if (!created)
        return made;
    const Status filled = made.ok() ? createStatistics(login.base) : made;
    return filled.ok() ? filled : undoCreated(login.base, filled);
}

Status PostgresInit::createStatistics(const QString &database)
{
    const ModGlobal::LoginEstadisticas login = ModGlobal::loginEstadisticas();
    Status status = onConnection(connectionStringFor(database, m_usuario, m_clave), database, createStatisticsDatabase);
    if (status.ok())
        status = m_admin.connect(database);
    if (status.ok())
        status = m_admin.run(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1")
                                 .arg(m_admin.identifier(login.usuario)));
    return status.ok() ? status : Status::failure(QStringLiteral("%1: %2").arg(database, status.message()));
}

Status PostgresInit::undoCreated(const QString &name, const Status &why)
{
    if (m_admin.connectMaintenance().ok())
        (void)m_admin.dropDatabase(name);
    return why;
}

} // namespace schema
