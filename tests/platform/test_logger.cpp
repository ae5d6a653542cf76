#include "platform/Logger.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include <unistd.h>

using platform::Logger;
using platform::logger;

namespace {

// The device that takes an open and refuses every byte, as a full disk does (never a file
// of that name: it would be written).
bool fullDeviceHere()
{
    struct stat info {};
    return ::stat("/dev/full", &info) == 0 && S_ISCHR(info.st_mode);
}

// Standard error of this process, caught into a file while it lives.
class CapturedStderr {
public:
    CapturedStderr() : m_file(m_dir.filePath(QStringLiteral("stderr.txt")))
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        FILE *out = std::fopen(QFile::encodeName(m_file).constData(), "w");
        ::dup2(::fileno(out), STDERR_FILENO);
        std::fclose(out);
    }
    ~CapturedStderr() { restore(); }
    QString text()
    {
        restore();
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryDir m_dir;
    QString m_file;
    int m_saved = -1;
};

} // namespace

TEST(Logger, ALogThatCannotBeWrittenIsSaidOnceOnStandardError)
{
    if (!fullDeviceHere())
        GTEST_SKIP() << "/dev/full is not the full device here";
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("imaestros.log"));
    QString said;
    {
        CapturedStderr captured;
        ASSERT_TRUE(logger().setFile(QStringLiteral("/dev/full")).ok()); // opens: the disk is full, not closed
        logger().info(QStringLiteral("primera línea"));
        logger().info(QStringLiteral("segunda línea"));
        ASSERT_TRUE(logger().setFile(good).ok());
        logger().info(QStringLiteral("tercera línea"));
        said = captured.text();
    }
    logger().setFile(QString()).ok();

    EXPECT_EQ(said.count(QStringLiteral("No se puede escribir el registro /dev/full")), 1) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("línea"))) << "info lines stay out of standard error";
    QFile log(good);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("tercera l"));
}

// A quiet line (a step whose caller reports the failure) reaches the log, not standard error;
// every line names the process, and the run's label once it is set.
TEST(Logger, QuietLinesStayInTheLogAndEveryLineNamesItsRun)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("imaestros.log"));
    ASSERT_TRUE(logger().setFile(path).ok());
    QString said;
    {
        CapturedStderr captured;
        logger().logQuietly(Logger::Level::Error, QStringLiteral("paso de la falla"));
        logger().setRunLabel(QStringLiteral("acceso 35"));
        logger().error(QStringLiteral("la falla"));
        said = captured.text();
    }
    logger().setRunLabel(QString());
    logger().setFile(QString()).ok();

    EXPECT_FALSE(said.contains(QStringLiteral("paso de la falla"))) << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral("la falla")), 1) << said.toStdString();
    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString pid = QString::number(getpid());
    const QStringList lines = QString::fromLatin1(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" [%1] ERROR paso de la falla").arg(pid))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral(" [%1 acceso 35] ERROR la falla").arg(pid))) << lines[1].toStdString();
}

// A message of several lines (a server's message and its detail, a question's text) is one
// entry: one line in the log and on standard error, each stamped, its breaks shown as " | ".
TEST(Logger, AMessageOfSeveralLinesIsOneStampedLine)
{
    struct Case {
        const char *name;
        QString message;
        QString written;
    } cases[] = {
        {"a server's message and its detail",
         QStringLiteral("No se pudo abrir la conexion: connection to server failed: FATAL:  database \"x\" does not "
                        "exist\nDETAIL:  nada\n"),
         QStringLiteral("No se pudo abrir la conexion: connection to server failed: FATAL:  database \"x\" does not "
                        "exist | DETAIL:  nada")},
        {"CR LF and blank lines", QStringLiteral("uno \r\n\r\n  dos\rtres"), QStringLiteral("uno | dos | tres")},
        {"breaks at both ends", QStringLiteral("\r\nsolo\r\n"), QStringLiteral("solo")},
        {"one line as it is", QStringLiteral("  sangría y | barra  "), QStringLiteral("  sangría y | barra  ")},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("imaestros.log"));
    ASSERT_TRUE(logger().setFile(path).ok());
    QString said;
    {
        CapturedStderr captured;
        for (const Case &c : cases)
            logger().warning(c.message);
        said = captured.text();
    }
    logger().setFile(QString()).ok();

    QFile log(path);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList errLines = said.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), std::size(cases)) << lines.join(u'\n').toStdString();
    ASSERT_EQ(errLines.size(), std::size(cases)) << said.toStdString();
    const QString stamp = QStringLiteral(" [%1] AVISO ").arg(getpid());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(lines[qsizetype(i)].endsWith(stamp + cases[i].written)) << lines[qsizetype(i)].toStdString();
        EXPECT_TRUE(errLines[qsizetype(i)].endsWith(stamp + cases[i].written)) << errLines[qsizetype(i)].toStdString();
    }
}
