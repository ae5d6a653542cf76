#include "platform/ado/Backend.h"
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/WriteGuard.h"
#include "tests/support/TestDatabase.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/wait.h>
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

    // Ends the lock's hold as the field ends it: its server session ended (only this
    // database's: tests running at once on others hold the same key), or the embedded
    // database's lock file removed.
    void lose()
    {
        if (isSqlite()) {
            ASSERT_TRUE(QFile::remove(ConnectionString::parse(connectionString()).value(QStringLiteral("Data Source"))
                                      + m_name.fileSuffix));
            return;
        }
        Connection admin;
        admin.Open(connectionString());
        const QString holder = QStringLiteral("FROM pg_locks WHERE locktype = 'advisory' AND objid = %1 AND granted "
                                              "AND database = (SELECT oid FROM pg_database WHERE datname = "
                                              "current_database())")
                                   .arg(m_name.key);
        admin.Execute(QStringLiteral("SELECT pg_terminate_backend(pid) ") + holder);
        QElapsedTimer clock;
        clock.start();
        while (admin.Execute(QStringLiteral("SELECT COUNT(*) ") + holder)->field(0).Value().toInt64() > 0
               && clock.elapsed() < 10000)
            QThread::msleep(20);
    }
    // The lock taken on `other`, as soon as it is free (null after 10 s).
    std::unique_ptr<HeldLock> takeOn(Connection &other)
    {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<HeldLock> taken;
        while (!(taken = other.tryLock(m_name)) && clock.elapsed() < 10000)
            QThread::msleep(20);
        return taken;
    }
    void expectLockLost()
    {
        ASSERT_FALSE(cnn().errors().isEmpty());
        EXPECT_EQ(cnn().errors()[0].NativeError, native::LockLost) << cnn().errors()[0].Description.toStdString();
        EXPECT_TRUE(
            cnn().errors()[0].Description.startsWith(QStringLiteral("Se perdió el bloqueo \"imaestros_prueba\"")))
            << cnn().errors()[0].Description.toStdString();
    }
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

// Whether another program, locking the database its own way, finds the lock taken (PostgreSQL's
// advisory lock, the file beside the embedded database).
bool takenForOthers(const QString &connectionString, const LockName &name)
{
    Connection other;
    other.Open(connectionString);
    return !other.tryLock(name);
}

// The lock lives as long as its holder, whatever the connection does meanwhile: closed and
// opened again (the operator's Retry), opened again by a setting (statement rollback on
// PostgreSQL), or closed for good. Released, it is free at once.
TEST_P(NamedLockTest, TheLockOutlivesWhateverTheConnectionDoes)
{
    const QString cs = connectionString();
    struct Caso {
        const char *nombre;
        std::function<void(Connection &)> hacer;
    };
    const std::vector<Caso> casos = {
        {"closed and opened again", [&](Connection &c) { c.Close(), c.Open(cs); }},
        {"given statement rollback off", [](Connection &c) { c.setStatementRollback(false); }},
        {"given statement rollback back", [](Connection &c) { c.setStatementRollback(true); }},
        {"closed", [](Connection &c) { c.Close(); }},
    };
    Connection holder;
    holder.Open(cs);
    std::unique_ptr<HeldLock> held = holder.tryLock(m_name);
    ASSERT_TRUE(held);
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        caso.hacer(holder);
        EXPECT_TRUE(takenForOthers(cs, m_name)) << "lost when the connection was " << caso.nombre;
        EXPECT_TRUE(held->held());
    }
    held.reset();
    EXPECT_FALSE(takenForOthers(cs, m_name)) << "not released";
}

// A run holding the lock finds it again on its connection (the start-up's and the run's own
// take are one lock), released only with its last holder.
TEST_P(NamedLockTest, TheConnectionTakesItsOwnLockAgain)
{
    std::unique_ptr<HeldLock> first = cnn().tryLock(m_name);
    ASSERT_TRUE(first);
    std::unique_ptr<HeldLock> second = cnn().tryLock(m_name);
    ASSERT_TRUE(second) << "a connection waited for itself";
    first.reset();
    EXPECT_TRUE(takenForOthers(connectionString(), m_name)) << "released with a holder left";
    second.reset();
    EXPECT_FALSE(takenForOthers(connectionString(), m_name));
}

// A closed connection takes the lock of the database its text names, before it opens (on the
// embedded database without reading it); without a text it raises.
TEST_P(NamedLockTest, AClosedConnectionTakesTheLockOfItsDatabase)
{
    Connection closed;
    closed.setConnectionString(connectionString());
    std::unique_ptr<HeldLock> held = closed.tryLock(m_name);
    ASSERT_TRUE(held);
    EXPECT_TRUE(takenForOthers(connectionString(), m_name));
    closed.Open();
    EXPECT_TRUE(closed.tryLock(m_name)) << "the connection opened on it waits for its own lock";
    held.reset();

    Connection nameless;
    EXPECT_THROW(nameless.tryLock(m_name), Exception);
    ASSERT_EQ(nameless.errors().Count(), 1);
    EXPECT_EQ(nameless.errors()[0].Number, errnum::ConnectionClosed);
}

// A lock lost under its holder (its server session ended, the embedded database's file was
// removed) is lost for good: whether another took it meanwhile or not, nothing the holder
// writes commits, and it is never taken again under the holder. Let go, it is taken anew.
TEST_P(NamedLockTest, ALostLockIsNeverTakenAgain)
{
    recreateTable(QStringLiteral("T_LOST"), QStringLiteral("ID INT PRIMARY KEY"));
    std::unique_ptr<HeldLock> held = cnn().tryLock(m_name);
    ASSERT_TRUE(held);
    lose();
    const auto refused = [&](const char *when) {
        SCOPED_TRACE(when);
        cnn().BeginTrans();
        cnn().Execute(QStringLiteral("INSERT INTO T_LOST VALUES (1)"));
        EXPECT_THROW(cnn().CommitTrans(), Exception);
        expectLockLost();
        EXPECT_FALSE(held->held());
        EXPECT_FALSE(held->loss().isEmpty());
        EXPECT_EQ(cnn().Execute(QStringLiteral("SELECT COUNT(*) FROM T_LOST"))->field(0).Value().toInt64(), 0)
            << "committed without the lock";
    };
    refused("nobody took it");
    Connection other;
    other.Open(connectionString());
    std::unique_ptr<HeldLock> taken = takeOn(other);
    ASSERT_TRUE(taken);
    refused("another holds it");
    taken.reset();
    refused("another held it and let it go");

    EXPECT_THROW((void)cnn().tryLock(m_name), Exception) << "a lost lock handed out again";
    expectLockLost();
    held.reset();
    EXPECT_TRUE(cnn().tryLock(m_name)) << "let go, the lock is not taken anew";
}

// Every road by which a connection writes is refused once its lock was lost and another took
// it, in a transaction or not, and writes nothing; reads go on.
TEST_P(NamedLockTest, EveryWriteUnderALostLockIsRefused)
{
    recreateTable(QStringLiteral("T_GUARD"), QStringLiteral("ID INT PRIMARY KEY, N INT"));
    cnn().Execute(QStringLiteral("INSERT INTO T_GUARD VALUES (1, 0)"));
    std::unique_ptr<HeldLock> held = cnn().tryLock(m_name);
    ASSERT_TRUE(held);
    lose();
    Connection other;
    other.Open(connectionString());
    std::unique_ptr<HeldLock> taken = takeOn(other);
    ASSERT_TRUE(taken);
    const QString all = QStringLiteral("SELECT * FROM T_GUARD ORDER BY ID");
    const auto openForChanges = [&] {
        auto rs = std::make_unique<Recordset>();
        rs->Open(all, cnn(), adOpenDynamic, adLockOptimistic);
        return rs;
    };
    struct Caso {
        const char *nombre;
        std::function<void()> escribir;
    };
    const std::vector<Caso> casos = {
        {"Execute INSERT", [&] { cnn().Execute(QStringLiteral("INSERT INTO T_GUARD VALUES (2, 0)")); }},
        {"Execute UPDATE", [&] { cnn().Execute(QStringLiteral("UPDATE T_GUARD SET N = 1")); }},
        {"a batch",
         [&] { cnn().Execute(QStringLiteral("INSERT INTO T_GUARD VALUES (3, 0); DELETE FROM T_GUARD WHERE ID = 1")); }},
        {"a batch with its own transaction",
         [&] {
             cnn().Execute(QStringLiteral("BEGIN TRANSACTION; INSERT INTO T_GUARD VALUES (4, 0); COMMIT TRANSACTION"));
         }},
        {"Command.Execute",
         [&] {
             Command insert;
             insert.setActiveConnection(&cnn());
             insert.setCommandText(QStringLiteral("INSERT INTO T_GUARD VALUES (?, 0)"));
             insert.Parameters().Append(
                 insert.CreateParameter(QStringLiteral("id"), adInteger, adParamInput, 0, platform::Variant(5)));
             insert.Execute();
         }},
        {"Recordset AddNew and Update",
         [&] {
             auto rs = openForChanges();
             rs->AddNew();
             rs->field(QStringLiteral("ID")).setValue(6);
             rs->field(QStringLiteral("N")).setValue(0);
             rs->Update();
         }},
        {"Recordset Update of a row",
         [&] {
             auto rs = openForChanges();
             rs->field(QStringLiteral("N")).setValue(7);
             rs->Update();
         }},
        {"Recordset Delete", [&] { openForChanges()->Delete(); }},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_THROW(caso.escribir(), Exception) << "written without the lock";
        expectLockLost();
        EXPECT_FALSE(cnn().backend()->inTransaction()) << "its transaction was left open";
        EXPECT_EQ(other.Execute(QStringLiteral("SELECT COUNT(*) FROM T_GUARD WHERE ID = 1 AND N = 0"))
                      ->field(0)
                      .Value()
                      .toInt64(),
                  1);
        EXPECT_EQ(other.Execute(QStringLiteral("SELECT COUNT(*) FROM T_GUARD"))->field(0).Value().toInt64(), 1);
    }
    EXPECT_EQ(cnn().Execute(all)->RecordCount(), 1) << "a read refused";
}

// Under a lock that holds, a write outside a transaction commits at once, alone: one that fails
// leaves no transaction open, and inside the caller's transaction a write waits for its commit.
TEST_P(NamedLockTest, AWriteUnderTheLockCommitsAlone)
{
    recreateTable(QStringLiteral("T_GUARD"), QStringLiteral("ID INT PRIMARY KEY"));
    std::unique_ptr<HeldLock> held = cnn().tryLock(m_name);
    ASSERT_TRUE(held);
    Connection other;
    other.Open(connectionString());
    const auto seen = [&] {
        return other.Execute(QStringLiteral("SELECT COUNT(*) FROM T_GUARD"))->field(0).Value().toInt64();
    };
    cnn().Execute(QStringLiteral("INSERT INTO T_GUARD VALUES (1)"));
    EXPECT_FALSE(cnn().backend()->inTransaction());
    EXPECT_EQ(seen(), 1);
    EXPECT_THROW(cnn().Execute(QStringLiteral("INSERT INTO T_GUARD VALUES (1)")), Exception);
    ASSERT_FALSE(cnn().errors().isEmpty());
    EXPECT_EQ(cnn().errors()[0].NativeError, native::DuplicateKey);
    EXPECT_FALSE(cnn().backend()->inTransaction()) << "the failed write's transaction was left open";
    cnn().BeginTrans();
    cnn().Execute(QStringLiteral("INSERT INTO T_GUARD VALUES (2)"));
    EXPECT_TRUE(cnn().backend()->inTransaction());
    cnn().RollbackTrans();
    EXPECT_EQ(seen(), 1) << "a write inside the caller's transaction was committed on its own";
}

// The same on a server engine only.
class PgNamedLockTest : public NamedLockTest {};

std::vector<testsupport::TestDatabase> serverDatabases()
{
    std::vector<testsupport::TestDatabase> all = testsupport::testDatabases();
    std::erase_if(all, [](const testsupport::TestDatabase &d) { return d.engine == Engine::SQLite; });
    return all;
}

// The server ends sessions left idle (idle_session_timeout), but never the lock's: a run that
// waits long between two commits keeps its lock.
TEST_P(PgNamedLockTest, TheServersIdleTimeOutSparesTheLocksSession)
{
    Connection admin;
    admin.Open(connectionString());
    const QString database = admin.Execute(QStringLiteral("SELECT current_database()"))->field(0).Value().toString();
    const auto timeOut = [&](const QString &setting) {
        Command alter; // as written: the translator would take SET for a statement of its own
        alter.setActiveConnection(&admin);
        alter.setEngineText(true);
        alter.setCommandText(QStringLiteral("ALTER DATABASE \"%1\" %2").arg(database, setting));
        alter.Execute();
    };
    timeOut(QStringLiteral("SET idle_session_timeout = '1s'"));
    auto reset = qScopeGuard([&] { timeOut(QStringLiteral("RESET idle_session_timeout")); });
    Connection idle;
    idle.Open(connectionString());
    std::unique_ptr<HeldLock> held = cnn().tryLock(m_name);
    ASSERT_TRUE(held);
    reset.dismiss();
    timeOut(QStringLiteral("RESET idle_session_timeout"));
    QThread::msleep(3000);
    EXPECT_THROW(idle.Execute(QStringLiteral("SELECT 1")), Exception)
        << "no session was ended: the case proves nothing";
    EXPECT_TRUE(held->held()) << held->loss().toStdString();
    EXPECT_TRUE(takenForOthers(connectionString(), m_name));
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

// Every name of the embedded database leads to its one lock: a link to the file, or to its folder.
TEST_P(NamedLockTest, ALinkToTheEmbeddedDatabaseLeadsToTheSameLock)
{
    if (!isSqlite())
        GTEST_SKIP() << "a file only beside the embedded database";
    const QFileInfo file(ConnectionString::parse(connectionString()).value(QStringLiteral("Data Source")));
    QTemporaryDir links;
    const QString toFile = links.filePath(QStringLiteral("suite.db"));
    const QString toFolder = links.filePath(QStringLiteral("carpeta"));
    ASSERT_TRUE(QFile::link(file.absoluteFilePath(), toFile));
    ASSERT_TRUE(QFile::link(file.absolutePath(), toFolder));
    std::unique_ptr<HeldLock> held = cnn().tryLock(m_name);
    ASSERT_TRUE(held);
    for (const QString &path : {toFile, QDir(toFolder).filePath(file.fileName())}) {
        Connection other;
        other.Open(testsupport::sqliteConnectionString(path, false));
        EXPECT_FALSE(other.tryLock(m_name)) << "a second lock through " << path.toStdString();
    }
}

IMAESTROS_DATABASE_TESTS(NamedLockTest);
INSTANTIATE_TEST_SUITE_P(Engines, PgNamedLockTest, ::testing::ValuesIn(serverDatabases()),
                         ::testsupport::testDatabaseName);

// What a text may do, told by its words: only a plain read goes unchecked under a lock.
TEST(WriteGuardEffect, OnlyPlainReadsGoUnchecked)
{
    using E = WriteGuard::Effect;
    const std::pair<const char *, E> casos[] = {
        {"SELECT * FROM T WHERE A = 'INSERT' -- DELETE", E::Reads},
        {"select [update], \"into\" from T with(nolock)", E::Reads},
        {"SET NOCOUNT ON", E::Reads},
        {"SET TRANSACTION ISOLATION LEVEL READ COMMITTED", E::Reads},
        {"SELECT A INTO #t FROM T", E::Writes},
        {"SET NOCOUNT ON; INSERT INTO T VALUES (1)", E::Writes},
        {"SELECT 1; UPDATE T SET A = 1", E::Writes},
        {"  /* lead */ update T set A = 1", E::Writes},
        {"IF NOT EXISTS (SELECT 1 FROM T) BEGIN INSERT INTO T VALUES (1) END", E::Writes},
        {"EXEC VK_CREACALENDARIO 2021", E::Writes},
        {"WITH x AS (SELECT 1 AS A) SELECT A FROM x", E::Writes},
        {"PRAGMA user_version = 3", E::Writes},
        {"BEGIN TRAN; INSERT INTO T VALUES (1); COMMIT", E::ControlsTransactions},
        {"SELECT 1; COMMIT TRANSACTION", E::ControlsTransactions},
        {"BEGIN", E::ControlsTransactions},
        {"SAVE TRANSACTION punto", E::ControlsTransactions},
        {"ROLLBACK", E::ControlsTransactions},
    };
    for (const auto &[texto, efecto] : casos)
        EXPECT_EQ(WriteGuard::effectOf(QString::fromUtf8(texto)), efecto) << texto;
}

// Runs `take` in a child process of another user (as root, the user nobody): files made here
// with no write permission cannot be written there. Its exit status, -1 when it did not end.
int asAnotherUser(const std::function<int()> &take)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(99);
        ::_exit(take());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A lock file another user left beside the database serves as it is (it is only read); one
// that cannot be read is an error naming it, never a lock someone holds.
TEST(EmbeddedLockFile, AnotherUsersFileServesAndAnUnreadableOneIsNamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::setPermissions(dir.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
    const QString database = dir.filePath(QStringLiteral("suite.db"));
    {
        QFile made(database); // the lock is only ever taken beside a database that is there
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    const LockName name{QStringLiteral("x"), 1, QStringLiteral(".imaestros-prueba")};
    const QString lock = database + name.fileSuffix;
    enum Fin { Tomado, Ocupado, ErrorQueLoNombra, OtroError };
    struct Caso {
        const char *nombre;
        QFile::Permissions permisos;
        Fin fin;
    };
    const std::vector<Caso> casos = {
        {"readable, not writable", QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther, Tomado},
        {"unreadable", {}, ErrorQueLoNombra},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        QFile::remove(lock);
        QFile file(lock);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ASSERT_TRUE(file.setPermissions(caso.permisos));
        const int fin = asAnotherUser([&] {
            Connection cnn;
            cnn.setConnectionString(testsupport::sqliteConnectionString(database, false));
            try {
                return cnn.tryLock(name) ? int(Tomado) : int(Ocupado);
            } catch (const Exception &e) {
                return e.Description().contains(lock) ? int(ErrorQueLoNombra) : int(OtroError);
            }
        });
        EXPECT_EQ(fin, caso.fin);
    }
}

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
