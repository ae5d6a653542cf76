#include "platform/ado/Backend.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace ado;
using testsupport::DatabaseTest;

namespace {

class LockTest : public DatabaseTest {};

// A statement with CommandTimeout 0 waits for a lock as long as it takes, as ADO does;
// with a time-out it gives up after it.
TEST_P(LockTest, CommandTimeoutZeroWaitsForTheLock)
{
    recreateTable(QStringLiteral("T_LOCK"), QStringLiteral("ID INT PRIMARY KEY, N INT"));
    cnn().Execute(QStringLiteral("INSERT INTO T_LOCK VALUES (1, 0)"));
    Connection other;
    other.Open(connectionString());
    cnn().BeginTrans();
    cnn().Execute(QStringLiteral("UPDATE T_LOCK SET N = 1 WHERE ID = 1"));

    other.setCommandTimeout(1);
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(other.Execute(QStringLiteral("UPDATE T_LOCK SET N = 2 WHERE ID = 1")), Exception);
    EXPECT_EQ(other.errors()[0].Number, errnum::Timeout);
    EXPECT_GE(clock.elapsed(), 900);

    other.setCommandTimeout(0);
    std::atomic<bool> done{false};
    QString failure;
    std::thread waiter([&] {
        try {
            other.Execute(QStringLiteral("UPDATE T_LOCK SET N = 3 WHERE ID = 1"));
        } catch (const Exception &e) {
            failure = e.Description();
        }
        done = true;
    });
    QThread::msleep(1500); // longer than any default wait of the engine
    EXPECT_FALSE(done) << "did not wait: " << failure.toStdString();
    cnn().CommitTrans();
    waiter.join();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(cnn().Execute(QStringLiteral("SELECT N FROM T_LOCK"))->field(0).Value().toInt64(), 3);
}

IMAESTROS_DATABASE_TESTS(LockTest);

// ---- named locks of the database ----

class NamedLockTest : public DatabaseTest {
protected:
    const LockName m_name{QStringLiteral("imaestros_prueba"), 4242, QStringLiteral(".imaestros-prueba")};
};

// One holder at a time, whichever connection asks; another name is another lock; the lock is
// free again once its holder lets it go.
TEST_P(NamedLockTest, OneHolderAtATime)
{
    Connection other;
    other.Open(connectionString());
    std::unique_ptr<HeldLock> held = cnn().tryLock(m_name);
    ASSERT_TRUE(held);
    EXPECT_FALSE(other.tryLock(m_name)) << "taken twice";
    EXPECT_TRUE(other.tryLock(LockName{QStringLiteral("otro"), 4243, QStringLiteral(".otro")}));
    held.reset();
    std::unique_ptr<HeldLock> taken = other.tryLock(m_name);
    EXPECT_TRUE(taken) << "not released";
    EXPECT_FALSE(cnn().tryLock(m_name));
}

// A server's lock belongs to the session, which takes it along when it closes; the embedded
// database's belongs to the process, held until the lock goes, whatever the connection does.
TEST_P(NamedLockTest, ClosingTheConnectionReleasesOnlyASessionsLock)
{
    Connection other;
    other.Open(connectionString());
    std::unique_ptr<HeldLock> held = cnn().tryLock(m_name);
    ASSERT_TRUE(held);
    cnn().Close();
    if (isSqlite()) {
        EXPECT_FALSE(other.tryLock(m_name));
    } else {
        // The server ends the session a moment after the client hangs up.
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<HeldLock> taken;
        while (!(taken = other.tryLock(m_name)) && clock.elapsed() < 10000)
            QThread::msleep(20);
        EXPECT_TRUE(taken) << "still held 10 s after its session closed";
    }
    held.reset(); // quiet: the session is gone
    EXPECT_TRUE(other.tryLock(m_name));
    cnn().Open(connectionString());
}

TEST_P(NamedLockTest, AClosedConnectionTakesNoLock)
{
    Connection closed;
    closed.setConnectionString(connectionString());
    EXPECT_THROW(closed.tryLock(m_name), Exception);
    ASSERT_EQ(closed.errors().Count(), 1);
    EXPECT_EQ(closed.errors()[0].Number, errnum::ConnectionClosed);
}

// Other programs lock the embedded database through the file "<database><suffix>" beside it.
TEST_P(NamedLockTest, TheEmbeddedDatabasesLockIsAFileBesideIt)
{
    if (!isSqlite())
        GTEST_SKIP() << "a file only beside the embedded database";
    const QString file = ConnectionString::parse(connectionString()).value(QStringLiteral("Data Source"))
        + QStringLiteral(".imaestros-prueba");
    std::unique_ptr<HeldLock> held = cnn().tryLock(m_name);
    ASSERT_TRUE(held);
    ASSERT_TRUE(QFileInfo(file).isFile());
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "another program could take it";
    held.reset();
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "not released";
    EXPECT_FALSE(cnn().tryLock(m_name)) << "the other program's lock was not seen";
    ::close(fd);
    EXPECT_TRUE(cnn().tryLock(m_name));
}

TEST_P(NamedLockTest, ALockFileThatCannotBeMadeIsAnErrorNamingIt)
{
    if (!isSqlite())
        GTEST_SKIP() << "a file only beside the embedded database";
    const LockName inAFile{QStringLiteral("x"), 1, QStringLiteral("/no-such-folder/lock")};
    try {
        (void)cnn().tryLock(inAFile);
        FAIL() << "a lock without its file";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Description().contains(QStringLiteral("/no-such-folder/lock"))) << e.Description().toStdString();
    }
}

IMAESTROS_DATABASE_TESTS(NamedLockTest);

// ---- two processes on one embedded database ----

constexpr int kRowsPerWriter = 150;

// Run by the processes the test below starts (it skips otherwise): opens the database
// named by IMAESTROS_LOCK_FILE at the moment IMAESTROS_LOCK_START (ms since the epoch)
// and writes kRowsPerWriter rows, each in a transaction that reads and then writes.
TEST(LockWriter, WritesItsRows)
{
    const QString path = qEnvironmentVariable("IMAESTROS_LOCK_FILE");
    if (path.isEmpty())
        GTEST_SKIP() << "started by TwoProcesses.BothWriteTheSameEmbeddedDatabase";
    const int writer = qEnvironmentVariableIntValue("IMAESTROS_LOCK_WRITER");
    const qint64 start = qEnvironmentVariable("IMAESTROS_LOCK_START").toLongLong();
    while (QDateTime::currentMSecsSinceEpoch() < start)
        QThread::usleep(200);
    Connection cnn;
    cnn.Open(testsupport::sqliteConnectionString(path, false));
    for (int i = 0; i < kRowsPerWriter; ++i) {
        const int id = writer * 100000 + i;
        cnn.Execute(QStringLiteral("BEGIN TRANSACTION"));
        cnn.Execute(QStringLiteral("SELECT COUNT(*) FROM T_RUN WHERE WRITER = %1").arg(writer));
        cnn.Execute(QStringLiteral("INSERT INTO T_RUN (ID, WRITER) VALUES (%1, %2)").arg(id).arg(writer));
        cnn.Execute(QStringLiteral("COMMIT TRANSACTION"));
        cnn.Execute(QStringLiteral("UPDATE T_RUN SET N = %1 WHERE ID = %2").arg(i).arg(id));
    }
}

QString selfPath() { return QFile::symLinkTarget(QStringLiteral("/proc/self/exe")); }

TEST(TwoProcesses, BothWriteTheSameEmbeddedDatabase)
{
    const QString path = testsupport::freshSqliteFile();
    {
        Connection cnn;
        cnn.Open(testsupport::sqliteConnectionString(path));
        cnn.Execute(QStringLiteral("CREATE TABLE T_RUN (ID INT PRIMARY KEY, WRITER INT, N INT)"));
    }
    const QString start = QString::number(QDateTime::currentMSecsSinceEpoch() + 700);
    QProcess writers[2];
    for (int w = 0; w < 2; ++w) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("IMAESTROS_LOCK_FILE"), path);
        env.insert(QStringLiteral("IMAESTROS_LOCK_WRITER"), QString::number(w + 1));
        env.insert(QStringLiteral("IMAESTROS_LOCK_START"), start);
        writers[w].setProcessEnvironment(env);
        writers[w].setProcessChannelMode(QProcess::MergedChannels);
        writers[w].start(selfPath(), {QStringLiteral("--gtest_filter=LockWriter.WritesItsRows")});
    }
    for (QProcess &p : writers) {
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
    }
    Connection cnn;
    cnn.Open(testsupport::sqliteConnectionString(path, false));
    EXPECT_EQ(cnn.Execute(QStringLiteral("SELECT COUNT(*) FROM T_RUN WHERE N IS NOT NULL"))->field(0).Value().toInt64(),
              2 * kRowsPerWriter);
}

} // namespace
