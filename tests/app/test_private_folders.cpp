// The private folders the real program makes in RECIBIR and ENVIAR, run unattended on the
// embedded database. The program stops itself as it starts removing its folder
// (IMAESTROS_PRUEBA_DETENER_AL_BORRAR), so that the test changes the folder under it at a
// known moment: a folder swapped for a link never leads the removal elsewhere, and a
// sending killed there leaves a folder that the next sending removes.

#include "ProgramRun.h"

#include "tests/core/QtPrint.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kReception = QStringLiteral(".imaestros-recepcion-");
const QString kSending = QStringLiteral(".imaestros-envio-");

// Whether the process is stopped by a signal (state T in /proc).
bool stopped(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype end = text.lastIndexOf(')');
    return end >= 0 && text.size() > end + 2 && text[end + 2] == 'T';
}

// One run of the program that stops before it removes a folder of `prefix`.
class StoppingRun {
public:
    StoppingRun(const QStringList &arguments, const QString &home, const QString &prefix)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("IMAESTROS_HOME"), home);
        env.insert(QStringLiteral("TMP"), home);
        env.insert(QStringLiteral("TEMP"), home);
        env.insert(QStringLiteral("IMAESTROS_PRUEBA_DETENER_AL_BORRAR"), prefix);
        m_process.setProcessEnvironment(env);
        m_process.start(QStringLiteral(IMAESTROS_BIN), arguments);
        m_process.waitForStarted();
    }
    ~StoppingRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGCONT);
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    StoppingRun(const StoppingRun &) = delete;
    StoppingRun &operator=(const StoppingRun &) = delete;

    // Waits for the run to stop itself; false when it ended first or took past two minutes.
    bool untilStopped()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 120000) {
            if (m_process.waitForFinished(10))
                return false;
            if (stopped(m_process.processId()))
                return true;
        }
        return false;
    }
    void goOn() { ::kill(pid_t(m_process.processId()), SIGCONT); }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    // The exit status; -1 when it crashed or did not end within two minutes.
    int status()
    {
        if (!m_process.waitForFinished(120000))
            return -1;
        m_output = QString::fromLocal8Bit(m_process.readAllStandardOutput() + m_process.readAllStandardError());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    std::string output() const { return m_output.toStdString(); }

private:
    QProcess m_process;
    QString m_output;
};

class PrivateFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = m_dir.filePath(QStringLiteral("suite.db"));
        const apptest::Outcome init = apptest::run(QStringLiteral(IMAESTROS_DBINIT), {m_db});
        ASSERT_EQ(init.status, 0) << init.err.toStdString();
        const apptest::Outcome sample = apptest::writeSamplePackage(m_dir.path(), 3);
        ASSERT_EQ(sample.status, 0) << sample.err.toStdString();
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("ENVIAR")));
        m_outside = m_dir.filePath(QStringLiteral("otra"));
        ASSERT_TRUE(QDir().mkpath(m_outside + QStringLiteral("/sub")));
        writeFile(m_outside + QStringLiteral("/importante.txt"), "no se borra\r\n");
        writeFile(m_outside + QStringLiteral("/sub/propio.txt"), "tampoco\r\n");
    }

    QStringList arguments(bool sending) const
    {
        QStringList a{
            QStringLiteral("@Server=!;@DbName=%1;@Usuario=operador;@Password=;@ParametroAdicional=AUTO").arg(m_db)};
        if (sending)
            a.prepend(QStringLiteral("--envio"));
        return a;
    }
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QStringList entries(const QString &folder, const QString &pattern = QStringLiteral("*"))
    {
        return QDir(folder).entryList({pattern}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    void expectOutsideWhole() const
    {
        EXPECT_EQ(entries(m_outside), (QStringList{QStringLiteral("importante.txt"), QStringLiteral("sub")}));
        EXPECT_EQ(contents(m_outside + QStringLiteral("/importante.txt")), QByteArray("no se borra\r\n"));
        EXPECT_EQ(contents(m_outside + QStringLiteral("/sub/propio.txt")), QByteArray("tampoco\r\n"));
    }

    QTemporaryDir m_dir;
    QString m_db;
    QString m_outside;
};

// The run's folder is moved away as the run starts removing it, and a link to another folder
// takes its name: the run ends as it would have, the linked folder keeps every file, the
// link stays, and the folder that moved away is emptied where it went.
TEST_F(PrivateFolders, FolderSwappedForALinkLeavesTheLinkedFolderWhole)
{
    struct Case {
        const char *name;
        bool sending;
        const char *parent;
        QString prefix;
    };
    const Case cases[] = {{"reception", false, "RECIBIR", kReception}, {"sending", true, "ENVIAR", kSending}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString parent = m_dir.filePath(QString::fromLatin1(c.parent));
        const QString aside = m_dir.filePath(QStringLiteral("apartada-") + QString::fromLatin1(c.name));
        StoppingRun run(arguments(c.sending), m_dir.path(), c.prefix);
        ASSERT_TRUE(run.untilStopped()) << run.status() << run.output();
        const QStringList own = entries(parent, c.prefix + QLatin1Char('*'));
        ASSERT_EQ(own.size(), 1) << own.join(QLatin1Char(' ')).toStdString();
        const QString folder = QDir(parent).filePath(own.first());
        ASSERT_TRUE(QDir().rename(folder, aside));
        ASSERT_TRUE(QFile::link(m_outside, folder));
        run.goOn();

        EXPECT_EQ(run.status(), 0) << run.output();
        expectOutsideWhole();
        EXPECT_TRUE(QFileInfo(folder).isSymLink()) << "the link that took the folder's name is left alone";
        EXPECT_EQ(entries(aside), QStringList()) << "the folder that moved away was not emptied";
        QFile::remove(folder);
    }
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("ENVIAR/Archivos.zip"))));
}

// A sending killed before it removed its folder leaves it, table files and all; the next
// sending removes it and builds its package.
TEST_F(PrivateFolders, KilledSendingsFolderGoesWithTheNextSending)
{
    const QString enviar = m_dir.filePath(QStringLiteral("ENVIAR"));
    {
        StoppingRun killed(arguments(true), m_dir.path(), kSending);
        ASSERT_TRUE(killed.untilStopped()) << killed.status() << killed.output();
        killed.kill();
    }
    const QStringList left = entries(enviar, kSending + QLatin1Char('*'));
    ASSERT_EQ(left.size(), 1);
    EXPECT_FALSE(entries(QDir(enviar).filePath(left.first()), QStringLiteral("*.dat")).isEmpty())
        << "the killed sending left no table file: the check proves nothing";

    const apptest::Outcome next = apptest::run(QStringLiteral(IMAESTROS_BIN), arguments(true),
                                               {{QStringLiteral("IMAESTROS_HOME"), m_dir.path()},
                                                {QStringLiteral("TMP"), m_dir.path()},
                                                {QStringLiteral("TEMP"), m_dir.path()}});

    EXPECT_EQ(next.status, 0) << next.err.toStdString();
    EXPECT_EQ(entries(enviar), QStringList{QStringLiteral("Archivos.zip")});
}

} // namespace
