#include "ProgramPostgres.h"

#include "TestDatabase.h"

#include "platform/ado/Backend.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace testsupport {

namespace {

// The server's maintenance database; null, failing the test, when it cannot be opened.
std::unique_ptr<ado::Backend> openMaintenance(const QString &shared)
{
    const ado::ConnectionString cs = ado::ConnectionString::parse(withDatabase(shared, QStringLiteral("postgres")));
    try {
        std::unique_ptr<ado::Backend> backend = ado::createBackend(cs);
        backend->open(cs, QString(), QString(), 30);
        return backend;
    } catch (const ado::BackendFailure &failure) {
        ADD_FAILURE() << "the maintenance database: " << failure.errors().front().description.toStdString();
        return nullptr;
    }
}

// The rows of `sql`; none, failing the test naming the statement, when it does not run.
ado::ResultSet run(ado::Backend &backend, const QString &sql)
{
    try {
        std::vector<ado::BackendError> warnings;
        return backend.execute(sql, 60, warnings);
    } catch (const ado::BackendFailure &failure) {
        ADD_FAILURE() << sql.toStdString() << ": " << failure.errors().front().description.toStdString();
        return {};
    }
}

} // namespace

bool ProgramPostgres::available() { return !sharedPostgresConnectionString().isEmpty(); }

ProgramPostgres::ProgramPostgres(const QString &prefix) : m_shared(sharedPostgresConnectionString())
{
    if (m_shared.isEmpty())
        return;
    const ado::ConnectionString cs = ado::ConnectionString::parse(m_shared);
    m_server =
        QStringLiteral("%") + cs.value(QStringLiteral("Server")) + QLatin1Char(':') + cs.value(QStringLiteral("Port"));
    m_user = cs.value(QStringLiteral("UId"));
    m_password = cs.value(QStringLiteral("Pwd"));
    m_database = QStringLiteral("%1_%2_%3")
                     .arg(prefix)
                     .arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

ProgramPostgres::~ProgramPostgres()
{
    if (m_shared.isEmpty())
        return;
    const std::unique_ptr<ado::Backend> server = openMaintenance(m_shared);
    if (!server)
        return;
    // The sessions a stopped or failed run left on it end first; a case that failed early
    // made no database.
    const QString name = server->literal(platform::Variant(m_database));
    run(*server, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = ") + name);
    if (!run(*server, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ") + name).rows.empty())
        run(*server, QStringLiteral("DROP DATABASE ") + server->quoteIdentifier(m_database));
}

QStringList ProgramPostgres::items(bool withPassword) const
{
    return {QStringLiteral("@Server=") + m_server, QStringLiteral("@DbName=") + m_database,
            QStringLiteral("@Usuario=") + m_user,
            QStringLiteral("@Password=") + (withPassword ? m_password : QString())};
}

bool ProgramPostgres::writePasswordFile(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return false;
    const QByteArray line = QStringLiteral("*:*:*:%1:%2\n").arg(m_user, m_password).toUtf8();
    return file.write(line) == line.size() && file.flush();
}

QString ProgramPostgres::connectionString() const { return withDatabase(m_shared, m_database); }

void ProgramPostgres::maintenance(const QString &sql) const
{
    if (const std::unique_ptr<ado::Backend> server = openMaintenance(m_shared))
        run(*server, sql);
}

} // namespace testsupport
