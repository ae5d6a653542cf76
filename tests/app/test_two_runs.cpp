// Two unattended runs of the real program on one database, on SQLite and on PostgreSQL, as
// cron and a busy site start them: the first is stopped (SIGSTOP) inside one of its write
// transactions, and the second says that it waits as its wait begins, then either runs once the
// first has ended or gives up past its wait with its own status, having written nothing.

#include "ProgramRun.h"

#include "tests/support/ProgramPostgres.h"
#include "tests/support/RowsText.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>

namespace {

enum class Motor { SQLite, PostgreSQL };

std::string nombre(const ::testing::TestParamInfo<Motor> &info)
{
    return info.param == Motor::SQLite ? "SQLite" : "PostgreSQL";
}

// One run of the program, started and left to go on while the test watches it.
class Corrida {
public:
    Corrida(const QStringList &argumentos, const QMap<QString, QString> &entorno)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *nombre : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(nombre));
        for (auto it = entorno.cbegin(); it != entorno.cend(); ++it)
            env.insert(it.key(), it.value());
        m_proceso.setProcessEnvironment(env);
        m_reloj.start();
        m_proceso.start(QStringLiteral(IMAESTROS_BIN), argumentos);
        m_proceso.waitForStarted();
    }
    ~Corrida()
    {
        if (m_proceso.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_proceso.processId()), SIGCONT);
            m_proceso.kill();
            m_proceso.waitForFinished();
        }
    }
    qint64 pid() const { return m_proceso.processId(); }
    bool corriendo() { return m_proceso.state() == QProcess::Running && !m_proceso.waitForFinished(0); }
    void detener() { ::kill(pid_t(pid()), SIGSTOP); }
    void seguir() { ::kill(pid_t(pid()), SIGCONT); }
    // Milliseconds from the start until standard error held `texto`; -1 when it ended first.
    qint64 hastaQueDiga(const QString &texto, int limite = 30000)
    {
        while (!m_error.contains(texto)) {
            if (!corriendo() || m_reloj.elapsed() > limite)
                return -1;
            m_proceso.waitForReadyRead(20);
            m_error += QString::fromLocal8Bit(m_proceso.readAllStandardError());
            m_salida += QString::fromLocal8Bit(m_proceso.readAllStandardOutput());
        }
        return m_reloj.elapsed();
    }
    // The exit status, -1 when it crashed or did not end within two minutes.
    int fin()
    {
        if (!m_proceso.waitForFinished(120000))
            return -1;
        m_error += QString::fromLocal8Bit(m_proceso.readAllStandardError());
        m_salida += QString::fromLocal8Bit(m_proceso.readAllStandardOutput());
        m_segundos = double(m_reloj.elapsed()) / 1000.0;
        return m_proceso.exitStatus() == QProcess::NormalExit ? m_proceso.exitCode() : -1;
    }
    double segundos() const { return m_segundos; }
    const QString &salida() const { return m_salida; }
    std::string diagnostico() const { return (m_salida + QStringLiteral("\n--- stderr:\n") + m_error).toStdString(); }

private:
    QProcess m_proceso;
    QElapsedTimer m_reloj;
    QString m_error;
    QString m_salida;
    double m_segundos = 0;
};

class DosCorridas : public ::testing::TestWithParam<Motor> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("RECIBIR")));
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("ENVIAR")));
        if (GetParam() == Motor::SQLite) {
            m_base = m_dir.filePath(QStringLiteral("suite.db"));
        } else {
            if (!testsupport::ProgramPostgres::available())
                GTEST_SKIP() << "PostgreSQL not available (set IMAESTROS_PG_CONNSTR)";
            m_pg.emplace(QStringLiteral("corridas"));
            // The password where libpq looks for it, never on a command line.
            ASSERT_TRUE(m_pg->writePasswordFile(m_dir.filePath(QStringLiteral("pgpass"))));
        }
        const apptest::Outcome hecha =
            apptest::run(QStringLiteral(IMAESTROS_DBINIT), items(), entorno(0), m_dir.path());
        ASSERT_EQ(hecha.status, 0) << hecha.err.toStdString();
    }

    QStringList items() const
    {
        if (m_pg)
            return m_pg->items(false);
        return {QStringLiteral("@Server=!"), QStringLiteral("@DbName=") + m_base, QStringLiteral("@Usuario=operador"),
                QStringLiteral("@Password=")};
    }
    QStringList desatendida(bool envio) const
    {
        QStringList a = items() << QStringLiteral("@ParametroAdicional=AUTO");
        if (envio)
            a.prepend(QStringLiteral("--envio"));
        return a;
    }
    QMap<QString, QString> entorno(int espera) const
    {
        return {{QStringLiteral("IMAESTROS_HOME"), m_dir.path()},
                {QStringLiteral("TMP"), m_dir.path()},
                {QStringLiteral("TEMP"), m_dir.path()},
                {QStringLiteral("PGPASSFILE"), m_dir.filePath(QStringLiteral("pgpass"))},
                {QStringLiteral("IMAESTROS_ESPERA_CORRIDA"), QString::number(espera)}};
    }
    // The package RECIBIR/Archivos.zip: the same keys whatever the seed, other values.
    void paquete(int articulos, int semilla)
    {
        const apptest::Outcome hecho =
            apptest::run(QStringLiteral(IMAESTROS_SAMPLE),
                         {m_dir.filePath(QStringLiteral("RECIBIR/Archivos.zip")), QStringLiteral("--articles"),
                          QString::number(articulos), QStringLiteral("--seed"), QString::number(semilla)});
        ASSERT_EQ(hecho.status, 0) << hecho.err.toStdString();
    }
    std::unique_ptr<Corrida> empezar(bool envio, int espera = 120)
    {
        return std::make_unique<Corrida>(desatendida(envio), entorno(espera));
    }
    // A run on its own, to the end.
    int sola(bool envio, QString *salida = nullptr)
    {
        Corrida c(desatendida(envio), entorno(120));
        const int estado = c.fin();
        if (salida)
            *salida = c.salida();
        return estado;
    }
    QString conexion() const
    {
        return m_pg ? m_pg->connectionString() : testsupport::sqliteConnectionString(m_base, false);
    }
    QString consulta(const QString &sql) const { return testsupport::rowsText(conexion(), sql); }
    // Everything the unattended reception writes, in key order.
    QString estado() const { return testsupport::receivedRows(conexion()); }
    // Whether the database is inside a write transaction of another session or process.
    bool escribiendo() const
    {
        if (GetParam() == Motor::SQLite)
            return QFile::exists(m_base + QStringLiteral("-journal"));
        return consulta(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                       "AND pid <> pg_backend_pid() AND backend_xid IS NOT NULL"))
            != QStringLiteral("0");
    }
    // Stops `c` inside one of its write transactions; false when it ended first.
    bool detenerEscribiendo(Corrida &c)
    {
        while (c.corriendo()) {
            if (escribiendo()) {
                c.detener();
                if (escribiendo())
                    return true;
                c.seguir();
            }
            QThread::usleep(500);
        }
        return false;
    }
    static long filasEnviadas(const QString &salida)
    {
        static const QRegularExpression filas(QStringLiteral("(\\d+) filas enviadas"));
        const auto m = filas.match(salida);
        return m.hasMatch() ? m.captured(1).toLong() : -1;
    }

    QTemporaryDir m_dir;
    QString m_base;                                   // the embedded database's file
    std::optional<testsupport::ProgramPostgres> m_pg; // or a PostgreSQL database of its own
};

const QString kEspera = QStringLiteral("se espera a que termine");

// Past its wait the second run ends with its own status (a reception 16, a sending 13) and
// writes nothing, not even its access row; the first then ends as if alone. It says that it
// waits at its first try: most of the wait follows the words. How soon after its start it gets
// there is the machine's load (on PostgreSQL the try connects, within the wait), so the wait is
// long enough that the load never eats half of it.
TEST_P(DosCorridas, TheSecondGivesUpPastItsWaitHavingWrittenNothing)
{
    constexpr int espera = 8;
    paquete(3000, 1);
    for (const bool envio : {false, true}) {
        SCOPED_TRACE(envio ? "a sending second" : "a reception second");
        const QString accesos = consulta(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso"));
        std::unique_ptr<Corrida> primera = empezar(false);
        ASSERT_TRUE(detenerEscribiendo(*primera)) << primera->diagnostico();
        std::unique_ptr<Corrida> segunda = empezar(envio, espera);
        const qint64 aviso = segunda->hastaQueDiga(kEspera);
        EXPECT_GE(aviso, 0) << segunda->diagnostico();
        EXPECT_EQ(segunda->fin(), envio ? 13 : 16) << segunda->diagnostico();
        EXPECT_GT(segunda->segundos() - double(aviso) / 1000, espera / 2.0) << "it said that it waits at the end";
        EXPECT_LT(segunda->segundos(), 2.0 * espera) << "it waited for more than its wait";
        primera->seguir();
        EXPECT_EQ(primera->fin(), 0) << primera->diagnostico();
        EXPECT_EQ(consulta(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")), QString::number(accesos.toInt() + 1))
            << "the second run wrote its access row";
        EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("ENVIAR/Archivos.zip"))));
    }
}

// Within its wait the second run goes on once the first has ended, and works on what the first
// left whole: a reception's rows end as its own package says; a sending sends every row.
TEST_P(DosCorridas, TheSecondRunsOnceTheFirstEndedOnWhatItLeftWhole)
{
    paquete(3000, 1);
    std::unique_ptr<Corrida> primera = empezar(false);
    ASSERT_TRUE(detenerEscribiendo(*primera)) << primera->diagnostico();
    paquete(3000, 2); // the second reception's package, dropped while the first runs
    std::unique_ptr<Corrida> segunda = empezar(false);
    // The first stays stopped until the second says that it waits: it says so while waiting.
    EXPECT_GE(segunda->hastaQueDiga(kEspera), 0) << segunda->diagnostico();
    primera->seguir();
    EXPECT_EQ(primera->fin(), 0) << primera->diagnostico();
    EXPECT_EQ(segunda->fin(), 0) << segunda->diagnostico();
    const QString juntas = estado();
    ASSERT_EQ(sola(false), 0);
    EXPECT_TRUE(juntas == estado()) << "the rows are not as the second package says";
    paquete(3000, 1);
    ASSERT_EQ(sola(false), 0);
    EXPECT_FALSE(juntas == estado()) << "the two packages hold the same values: the check proves nothing";

    // A sending waits for a reception, then sends what it left.
    paquete(3000, 3);
    primera = empezar(false);
    ASSERT_TRUE(detenerEscribiendo(*primera)) << primera->diagnostico();
    std::unique_ptr<Corrida> envio = empezar(true);
    EXPECT_GE(envio->hastaQueDiga(kEspera), 0) << envio->diagnostico();
    primera->seguir();
    EXPECT_EQ(primera->fin(), 0) << primera->diagnostico();
    ASSERT_EQ(envio->fin(), 0) << envio->diagnostico();
    QString despues;
    ASSERT_EQ(sola(true, &despues), 0);
    EXPECT_GT(filasEnviadas(envio->salida()), 3000) << envio->diagnostico();
    EXPECT_EQ(filasEnviadas(envio->salida()), filasEnviadas(despues)) << "the sending read a reception half written";
}

INSTANTIATE_TEST_SUITE_P(Motores, DosCorridas, ::testing::Values(Motor::SQLite, Motor::PostgreSQL), nombre);

} // namespace
