// The programs on a PostgreSQL server as an administrator runs them: the password in a
// password file (nothing on the command line), psqlODBC asked by its odbcinst.ini section for
// its log files (as Debian registers it), a unattended reception and a sending. Skipped
// without a server (IMAESTROS_PG_CONNSTR).

#include "ProgramRun.h"

#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "tests/odbc/DriverLogConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PgProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString shared = qEnvironmentVariable("IMAESTROS_PG_CONNSTR").trimmed();
        if (shared.isEmpty())
            GTEST_SKIP() << "PostgreSQL not available (set IMAESTROS_PG_CONNSTR)";
        ASSERT_TRUE(m_dir.isValid());
        const ado::ConnectionString cs = ado::ConnectionString::parse(shared);
        m_server = QStringLiteral("%") + cs.value(QStringLiteral("Server")) + QLatin1Char(':')
            + cs.value(QStringLiteral("Port"));
        m_user = cs.value(QStringLiteral("UId"));
        m_password = cs.value(QStringLiteral("Pwd"));
        m_database = QStringLiteral("suite_%1_%2")
                         .arg(QCoreApplication::applicationPid())
                         .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        m_shared = shared;

        // The password where libpq looks for it; libpq ignores a file others may read.
        QFile pgpass(m_dir.filePath(QStringLiteral("pgpass")));
        ASSERT_TRUE(pgpass.open(QIODevice::WriteOnly));
        pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        pgpass.write(QStringLiteral("*:*:*:%1:%2\n").arg(m_user, m_password).toUtf8());
        pgpass.close();

        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("odbc")));
        const QString failed = pgtest::writeLoggingDriverConfig(m_dir.filePath(QStringLiteral("odbc")));
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    }
    void TearDown() override
    {
        if (m_shared.isEmpty())
            return;
        ado::Connection cnn;
        cnn.Open(m_shared);
        cnn.Execute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1'")
                        .arg(m_database));
        try {
            cnn.Execute(QStringLiteral("DROP DATABASE \"%1\"").arg(m_database));
        } catch (const std::exception &) {
            // a failed case may have made none
        }
        cnn.Close();
    }

    // A program run with the items as cron gives them and no password among them.
    apptest::Outcome run(const char *program, QStringList arguments)
    {
        const apptest::Outcome outcome =
            apptest::run(QString::fromUtf8(program),
                         arguments << QStringLiteral("@Server=") + m_server << QStringLiteral("@DbName=") + m_database
                                   << QStringLiteral("@Usuario=") + m_user << QStringLiteral("@Password="),
                         {{QStringLiteral("IMAESTROS_HOME"), m_dir.path()},
                          {QStringLiteral("TMP"), m_dir.path()},
                          {QStringLiteral("TEMP"), m_dir.path()},
                          {QStringLiteral("PGPASSFILE"), m_dir.filePath(QStringLiteral("pgpass"))},
                          {QStringLiteral("PGPASSWORD"), QString()},
                          {QStringLiteral("ODBCSYSINI"), m_dir.filePath(QStringLiteral("odbc"))},
                          {QStringLiteral("ODBCINSTINI"), QString()}},
                         m_dir.path());
        EXPECT_EQ(pgtest::driverLogFiles(outcome.pid), 0) << program << ": psqlODBC's log files left in /tmp";
        return outcome;
    }
    qint64 count(const QString &table)
    {
        ado::Connection cnn;
        QString suite = m_shared;
        cnn.Open(suite.replace(QRegularExpression(QStringLiteral("Database=[^;]*")),
                               QStringLiteral("Database=") + m_database));
        const qint64 n = cnn.Execute(QStringLiteral("SELECT COUNT(*) FROM ") + table)->field(0).Value().toInt64();
        cnn.Close();
        return n;
    }

    QTemporaryDir m_dir;
    QString m_shared;
    QString m_server;
    QString m_user;
    QString m_password;
    QString m_database;
};

} // namespace

TEST_F(PgProgram, ReceivesAndSendsWithThePasswordInAFileAndLeavesNoDriverLog)
{
    const apptest::Outcome made = run(IMAESTROS_DBINIT, {});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();

    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("RECIBIR")));
    ASSERT_EQ(apptest::run(QStringLiteral(IMAESTROS_SAMPLE),
                           {m_dir.filePath(QStringLiteral("RECIBIR/Archivos.zip")), QStringLiteral("--articles"),
                            QStringLiteral("20")})
                  .status,
              0);
    const apptest::Outcome received = run(IMAESTROS_BIN, {QStringLiteral("@ParametroAdicional=AUTO")});
    EXPECT_EQ(received.status, 0) << received.out.toStdString() << received.err.toStdString();
    EXPECT_EQ(count(QStringLiteral("MA_ARTICULOS")), 20);

    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("ENVIAR")));
    const apptest::Outcome sent =
        run(IMAESTROS_BIN, {QStringLiteral("--envio"), QStringLiteral("@ParametroAdicional=AUTO")});
    EXPECT_EQ(sent.status, 0) << sent.out.toStdString() << sent.err.toStdString();
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("ENVIAR/Archivos.zip"))));
    EXPECT_EQ(count(QStringLiteral("Control_Acceso")), 2);
}
