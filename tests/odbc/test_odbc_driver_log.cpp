// psqlODBC's log files: with its odbcinst.ini section saying CommLog=1 and Debug=1, a process
// that connects to PostgreSQL through the backend leaves no file of its own in /tmp.
#include "DriverLogConfig.h"
#include "platform/ado/Backend.h"
#include "platform/ado/odbc/OdbcConnectionString.h"
#include "platform/ado/odbc/OdbcDriverLog.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

using namespace ado;

namespace {

// The shared database, not this process's own: its maintenance connection would stay open
// and keep the driver from going back to its section's settings.
ConnectionString sharedDatabase() { return ConnectionString::parse(qEnvironmentVariable("IMAESTROS_PG_CONNSTR")); }

std::unique_ptr<Backend> openBackend()
{
    auto backend = createBackend(sharedDatabase());
    backend->open(sharedDatabase(), QString(), QString(), 10);
    return backend;
}

void selectOne(Backend &backend)
{
    std::vector<BackendError> warnings;
    backend.execute(QStringLiteral("SELECT 1"), 10, warnings);
}

int filesOfThisProcess() { return pgtest::driverLogFiles(qint64(getpid()), OdbcDriverLog::started()); }

// A connection straight through unixODBC, as any other program makes it.
void connectAndCloseWithoutTheBackend()
{
    const QByteArray text =
        OdbcConnectionString::convert(sharedDatabase(), QString(), QString(), 10).connectionString.toUtf8();
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::string mutableText = text.toStdString();
    const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR *>(mutableText.data()), SQL_NTS,
                                          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    EXPECT_TRUE(SQL_SUCCEEDED(rc));
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

class PgDriverLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("IMAESTROS_PG_CONNSTR"))
            GTEST_SKIP() << "IMAESTROS_PG_CONNSTR is not set: no PostgreSQL server";
        ASSERT_TRUE(m_config.isValid());
        const QString failed = pgtest::writeLoggingDriverConfig(m_config.path());
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        // unixODBC reads the folder at its first use in the process: before any connection.
        qputenv("ODBCSYSINI", QFile::encodeName(m_config.path()));
        qunsetenv("ODBCINSTINI");
        OdbcDriverLog::discardFilesOfThisProcess();
    }
    QTemporaryDir m_config;
};

} // namespace

TEST_F(PgDriverLog, NoFileIsLeftAfterConnectionsCloseInAnyOrder)
{
    // The driver does write them under this configuration, whatever the connection string
    // says; they are this process's, and go when the backend closes its connections.
    connectAndCloseWithoutTheBackend();
    ASSERT_GE(filesOfThisProcess(), 1);

    auto first = openBackend();
    selectOne(*first);
    auto second = openBackend();
    first->close(); // the other one still open
    EXPECT_EQ(filesOfThisProcess(), 0);
    second->close(); // the last one
    EXPECT_EQ(filesOfThisProcess(), 0);

    // A reopen (statement rollback off), then a backend destroyed while open.
    auto third = openBackend();
    third->setStatementRollback(false);
    selectOne(*third);
    third.reset();
    EXPECT_EQ(filesOfThisProcess(), 0);
}

// A file of this process's name made before the program started is another program's (a dead
// process of the same id, or the shell this program was executed from): it stays.
TEST(DriverLogFiles, OnlyFilesMadeSinceTheProgramStartedGo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = QStringLiteral("psqlodbc_otro_%1%2.log")
                             .arg(QString::fromLocal8Bit(getpwuid(getuid())->pw_name))
                             .arg(qint64(getpid()));
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(OdbcDriverLog::filesOfThisProcess(dir.path()), QStringList{dir.filePath(name)});
    if (!QFileInfo(file).birthTime().isValid())
        GTEST_SKIP() << "this file system keeps no birth time";

    OdbcDriverLog::discardFilesOfThisProcess(dir.path(), QDateTime::currentDateTimeUtc().addSecs(60));
    EXPECT_TRUE(file.exists()) << "made before the program started";
    OdbcDriverLog::discardFilesOfThisProcess(dir.path(), QDateTime::currentDateTimeUtc().addSecs(-60));
    EXPECT_FALSE(file.exists());
}
