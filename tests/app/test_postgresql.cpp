// The programs on a PostgreSQL server as an administrator runs them: the password in a
// password file (nothing on the command line), psqlODBC asked by its odbcinst.ini section for
// its log files (as Debian registers it), a unattended reception and a sending. Skipped
// without a server (IMAESTROS_PG_CONNSTR).

#include "ProgramRun.h"

#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "tests/odbc/DriverLogConfig.h"
#include "tests/support/ProgramPostgres.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PgProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::ProgramPostgres::available())
            GTEST_SKIP() << "PostgreSQL not available (set IMAESTROS_PG_CONNSTR)";
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_pg.writePasswordFile(m_dir.filePath(QStringLiteral("pgpass"))));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("odbc")));
        const QString failed = pgtest::writeLoggingDriverConfig(m_dir.filePath(QStringLiteral("odbc")));
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    }

    // A program run with the items as cron gives them and no password among them.
    apptest::Outcome run(const char *program, QStringList arguments)
    {
        const QDateTime started = QDateTime::currentDateTimeUtc();
        const apptest::Outcome outcome =
            apptest::run(QString::fromUtf8(program), arguments << m_pg.items(false),
                         {{QStringLiteral("IMAESTROS_HOME"), m_dir.path()},
                          {QStringLiteral("TMP"), m_dir.path()},
                          {QStringLiteral("TEMP"), m_dir.path()},
                          {QStringLiteral("PGPASSFILE"), m_dir.filePath(QStringLiteral("pgpass"))},
                          {QStringLiteral("PGPASSWORD"), QString()},
                          {QStringLiteral("ODBCSYSINI"), m_dir.filePath(QStringLiteral("odbc"))},
                          {QStringLiteral("ODBCINSTINI"), QString()}},
                         m_dir.path());
        EXPECT_EQ(pgtest::driverLogFiles(outcome.pid, started), 0) << program << ": psqlODBC's log files left in /tmp";
        return outcome;
    }
    qint64 count(const QString &table)
    {
        ado::Connection cnn;
        cnn.Open(m_pg.connectionString());
        const qint64 n = cnn.Execute(QStringLiteral("SELECT COUNT(*) FROM ") + table)->field(0).Value().toInt64();
        cnn.Close();
        return n;
    }

    QTemporaryDir m_dir;
    testsupport::ProgramPostgres m_pg{QStringLiteral("suite")};
};

} // namespace

TEST_F(PgProgram, ReceivesAndSendsWithThePasswordInAFileAndLeavesNoDriverLog)
{
    const apptest::Outcome made = run(IMAESTROS_DBINIT, {});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();

    const apptest::Outcome sample = apptest::writeSamplePackage(m_dir.path(), 20);
    ASSERT_EQ(sample.status, 0) << sample.err.toStdString();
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
