// The run lock of a database: one reception or sending at a time.
#include "db/BloqueoCorrida.h"
#include "platform/ado/Backend.h"
#include "platform/ado/Recordset.h"
#include "tests/support/TestDatabase.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class RunLockTest : public testsupport::DatabaseTest {
protected:
    // Whether another program, locking the database its way, finds it taken.
    bool takenForOthers()
    {
        if (isSqlite()) {
            const QString file = ado::ConnectionString::parse(connectionString()).value(QStringLiteral("Data Source"))
                + QStringLiteral(".imaestros-corrida");
            const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT, 0666);
            EXPECT_GE(fd, 0);
            const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
            ::close(fd);
            return taken;
        }
        ado::Connection other;
        other.Open(connectionString());
        return other.Execute(QStringLiteral("SELECT CASE WHEN pg_try_advisory_lock(1229799749) THEN 0 ELSE 1 END"))
                   ->field(0)
                   .Value()
                   .toInt64()
            == 1;
    }
};

// Programs of other versions take the same lock: the file "<database>.imaestros-corrida"
// beside the embedded database, PostgreSQL's advisory lock 1229799749.
TEST_P(RunLockTest, HoldsTheLockOtherProgramsTake)
{
    db::BloqueoCorrida bloqueo;
    ASSERT_TRUE(bloqueo.tomar(cnn(), 0ms).ok());
    EXPECT_TRUE(takenForOthers());
    bloqueo.soltar();
    EXPECT_FALSE(takenForOthers());
}

// The second run waits, saying so once, and gives up past its wait; when the first ends
// during the wait, it goes on.
TEST_P(RunLockTest, ASecondRunWaitsForTheFirst)
{
    ado::Connection other;
    other.Open(connectionString());
    db::BloqueoCorrida primera;
    ASSERT_TRUE(primera.tomar(other, 0ms).ok());
    db::BloqueoCorrida segunda;
    QStringList avisos;
    const platform::Status rendida = segunda.tomar(cnn(), 300ms, [&](const QString &aviso) { avisos << aviso; });
    EXPECT_FALSE(rendida.ok());
    EXPECT_TRUE(rendida.message().contains(QStringLiteral("sigue usando la base de datos")))
        << rendida.message().toStdString();
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].contains(QStringLiteral("se espera"))) << avisos[0].toStdString();

    const platform::Status tomada = segunda.tomar(cnn(), 10s, [&](const QString &) { primera.soltar(); });
    EXPECT_TRUE(tomada.ok()) << tomada.message().toStdString();
    EXPECT_FALSE(primera.tomar(other, 0ms).ok());
}

TEST_P(RunLockTest, AClosedConnectionFailsSayingWhy)
{
    ado::Connection closed;
    closed.setConnectionString(connectionString());
    db::BloqueoCorrida bloqueo;
    const platform::Status tomada = bloqueo.tomar(closed, 10s);
    EXPECT_FALSE(tomada.ok());
    EXPECT_TRUE(tomada.message().startsWith(QStringLiteral("No se pudo tomar el bloqueo de la base de datos: ")))
        << tomada.message().toStdString();
}

IMAESTROS_DATABASE_TESTS(RunLockTest);

} // namespace
