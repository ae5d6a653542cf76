// Runs the real program unattended on a fresh embedded database, as cron would.

#include "ProgramRun.h"

#include "core/MascaraConsulta.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The query masks a new installation gets, as the program generates them.
QByteArray generatedMasks()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("consultas.vkr"));
    ModGlobal::GenerarMascaraConsultas(path);
    return contents(path);
}

class UnattendedRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = m_dir.filePath(QStringLiteral("suite.db"));
        const apptest::Outcome init = apptest::run(QStringLiteral(IMAESTROS_DBINIT), {m_db});
        ASSERT_EQ(init.status, 0) << init.err.toStdString();
        // The package the unattended run receives (C:\RECIBIR\ lives in the program folder).
        const apptest::Outcome sample = apptest::writeSamplePackage(m_dir.path(), 3);
        ASSERT_EQ(sample.status, 0) << sample.err.toStdString();
    }
    int run(const QStringList &arguments)
    {
        m_last = apptest::run(QStringLiteral(IMAESTROS_BIN), arguments,
                              {{QStringLiteral("IMAESTROS_HOME"), m_dir.path()},
                               {QStringLiteral("TMP"), m_dir.path()},
                               {QStringLiteral("TEMP"), m_dir.path()}});
        return m_last.status;
    }
    int run(const QString &commandLine) { return run(QStringList{commandLine}); }
    QString auto_(const QString &user = QStringLiteral("operador")) const
    {
        return QStringLiteral("@Server=!;@DbName=%1;@Usuario=%2;@Password=;@ParametroAdicional=AUTO").arg(m_db, user);
    }
    void exec(const QString &sql)
    {
        ado::Connection cnn;
        cnn.Open(QStringLiteral("Provider=SQLite;Data Source=%1").arg(m_db));
        cnn.Execute(sql);
        cnn.Close();
    }
    QString accessRows(QString *exitTime = nullptr)
    {
        ado::Connection cnn;
        cnn.Open(QStringLiteral("Provider=SQLite;Data Source=%1").arg(m_db));
        auto rs = cnn.Execute(QStringLiteral("SELECT COUNT(*) AS N, MAX(EGRESO) AS E FROM Control_Acceso"));
        const QString rows = rs->value(QStringLiteral("N")).toString();
        if (exitTime)
            *exitTime = rs->value(QStringLiteral("E")).toString();
        cnn.Close();
        return rows;
    }
    QString log() const
    {
        QFile file(m_dir.filePath(QStringLiteral("imaestros.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    std::string diagnostics() const { return (m_last.err + QStringLiteral("\n--- log:\n") + log()).toStdString(); }

    QTemporaryDir m_dir;
    QString m_db;
    apptest::Outcome m_last;
};

TEST_F(UnattendedRun, StartsRecordsTheRunAndEndsWithSuccess)
{
    EXPECT_EQ(run(auto_()), 0) << diagnostics();
    QString exitTime;
    EXPECT_EQ(accessRows(&exitTime), QStringLiteral("1"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d$")).match(exitTime).hasMatch())
        << exitTime.toStdString();
    EXPECT_EQ(contents(m_dir.filePath(QStringLiteral("consultas.vkr"))), generatedMasks());
    EXPECT_TRUE(log().contains(QStringLiteral("configuración cargada"))) << diagnostics();
    EXPECT_TRUE(m_last.err.isEmpty()) << diagnostics();
}

TEST_F(UnattendedRun, AnEmptyMaskFileLeftByAFullDiskIsWrittenAgain)
{
    QFile empty(m_dir.filePath(QStringLiteral("consultas.vkr")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(run(auto_()), 0) << diagnostics();
    EXPECT_EQ(contents(m_dir.filePath(QStringLiteral("consultas.vkr"))), generatedMasks());
    EXPECT_EQ(apptest::occurrences(m_last.err, QStringLiteral("consultas.vkr")), 1) << diagnostics();
}

TEST_F(UnattendedRun, ItemsGivenAsSeparateWordsAsCronPassesThem)
{
    EXPECT_EQ(run({QStringLiteral("@Server=!"), QStringLiteral("@DbName=") + m_db, QStringLiteral("@Usuario=operador"),
                   QStringLiteral("@ParametroAdicional=AUTO")}),
              0)
        << diagnostics();
    EXPECT_EQ(accessRows(), QStringLiteral("1"));
}

TEST_F(UnattendedRun, MissingDatabaseEndsWithFailure)
{
    const QString none = m_dir.filePath(QStringLiteral("none.db"));
    EXPECT_EQ(run(QStringLiteral("@Server=!;@DbName=%1;@Usuario=operador;@ParametroAdicional=AUTO").arg(none)), 1)
        << diagnostics();
    EXPECT_FALSE(QFile::exists(none));
}

// Whatever stops a run, standard error names its cause once (the log keeps every step).
TEST_F(UnattendedRun, EachCauseIsSaidOnceOnStandardError)
{
    struct Case {
        const char *name;
        std::function<void()> prepare;
        QStringList arguments;
        int status;
        QString cause; // said once on standard error
    } cases[] = {
        {"a damaged package",
         [&] {
             // the first entry's data spoilt, its headers intact: the extraction fails
             QFile zip(m_dir.filePath(QStringLiteral("RECIBIR/Archivos.zip")));
             ASSERT_TRUE(zip.open(QIODevice::ReadWrite));
             QByteArray bytes = zip.readAll();
             const auto le16 = [&](int at) { return uchar(bytes[at]) | uchar(bytes[at + 1]) << 8; };
             const int data = 30 + le16(26) + le16(28); // after the local header, its name and extra
             const int size = le16(18);                 // the compressed size's low half
             ASSERT_GT(size, 8);
             for (int i = data + size / 4; i < data + size / 4 + 4; ++i)
                 bytes[i] = char(~bytes[i]);
             zip.seek(0);
             ASSERT_EQ(zip.write(bytes), bytes.size());
         },
         {auto_()},
         9,
         QStringLiteral("No se pudo descomprimir el archivo")},
        {"no package",
         [&] { QFile::remove(m_dir.filePath(QStringLiteral("RECIBIR/Archivos.zip"))); },
         {auto_()},
         9,
         m_dir.filePath(QStringLiteral("RECIBIR/Archivos.zip"))},
        {"no reception folder",
         [&] { QDir(m_dir.filePath(QStringLiteral("RECIBIR"))).removeRecursively(); },
         {auto_()},
         9,
         QStringLiteral("no existe la carpeta \"%1\"").arg(m_dir.filePath(QStringLiteral("RECIBIR")))},
        {"no database",
         [] {},
         {QStringLiteral("@Server=!;@DbName=%1;@Usuario=operador;@ParametroAdicional=AUTO")
              .arg(m_dir.filePath(QStringLiteral("none.db")))},
         1,
         m_dir.filePath(QStringLiteral("none.db"))},
        {"no sending folder",
         [] {},
         {QStringLiteral("--envio"), auto_()},
         13,
         m_dir.filePath(QStringLiteral("ENVIAR"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        EXPECT_EQ(run(c.arguments), c.status) << diagnostics();
        EXPECT_EQ(apptest::occurrences(m_last.err, c.cause), 1) << diagnostics();
        EXPECT_TRUE(log().contains(c.cause)) << diagnostics();
    }
}

// Two runs in one log: each line names its process, and from the access row on its Id.
TEST_F(UnattendedRun, EachLogLineNamesItsRun)
{
    ASSERT_EQ(run(auto_()), 0) << diagnostics();
    ASSERT_EQ(run(auto_()), 0) << diagnostics();
    QFile file(m_dir.filePath(QStringLiteral("imaestros.log")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n')) << "CR LF line ends";
    static const QRegularExpression stamp(
        QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d \\[(\\d+)( acceso (\\d+))?\\] (INFO|AVISO|ERROR) "));
    QMap<QString, QSet<QString>> accessOfProcess; // pid -> access Ids its lines name
    for (const QString &line : QString::fromLatin1(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = stamp.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        accessOfProcess[m.captured(1)];
        if (m.hasCaptured(3))
            accessOfProcess[m.captured(1)].insert(m.captured(3));
    }
    ASSERT_EQ(accessOfProcess.size(), 2) << bytes.toStdString();
    QSet<QString> ids;
    for (const QSet<QString> &named : std::as_const(accessOfProcess)) {
        EXPECT_EQ(named.size(), 1) << bytes.toStdString();
        ids += named;
    }
    EXPECT_EQ(ids, (QSet<QString>{QStringLiteral("1"), QStringLiteral("2")})) << "the Control_Acceso rows' Ids";
}

TEST_F(UnattendedRun, MissingUserEndsWithFailureWithoutWaiting)
{
    EXPECT_EQ(run(QStringLiteral("@Server=!;@DbName=%1;@ParametroAdicional=auto").arg(m_db)), 1) << diagnostics();
    EXPECT_EQ(accessRows(), QStringLiteral("0"));
}

TEST_F(UnattendedRun, MissingAccessTableEndsWithFailureSaidOnce)
{
    exec(QStringLiteral("DROP TABLE Control_Acceso"));
    EXPECT_EQ(run(auto_()), 3) << diagnostics();
    EXPECT_EQ(apptest::occurrences(m_last.err, QStringLiteral("ERROR No se pudo registrar el acceso:")), 1)
        << diagnostics();
    EXPECT_TRUE(apptest::repeatedLines(m_last.err).isEmpty())
        << "said twice: " << apptest::repeatedLines(m_last.err).join(u'\n').toStdString();
}

TEST_F(UnattendedRun, MissingSettingsTableIsTheExitStatusAndTheSummary)
{
    exec(QStringLiteral("DROP TABLE TA_CONFIGURACION"));
    EXPECT_EQ(run(auto_()), 5) << diagnostics();
    EXPECT_TRUE(log().contains(QStringLiteral("configuración NO cargada"))) << diagnostics();
    QString exitTime;
    EXPECT_EQ(accessRows(&exitTime), QStringLiteral("1"));
    EXPECT_FALSE(exitTime.isEmpty()) << "the run still records and closes its access row";
}

TEST_F(UnattendedRun, ExitTimeThatCannotBeWrittenIsTheExitStatus)
{
    exec(QStringLiteral("CREATE TRIGGER sin_egreso BEFORE UPDATE ON Control_Acceso "
                        "BEGIN SELECT RAISE(ABORT, 'Control_Acceso es de solo lectura'); END"));
    EXPECT_EQ(run(auto_()), 4) << diagnostics();
    EXPECT_TRUE(log().contains(QStringLiteral("SIN hora de salida"))) << diagnostics();
}

} // namespace
