// The embedded database a reception left, read by the stock sqlite3 shell with the program's
// collations and functions loaded as an extension: views readable, integrity_check ok, and
// text compared as the program compares it. Skipped when sqlite3 is not installed.

#include "ProgramRun.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kExtension = QStringLiteral(IMAESTROS_SQLITE_EXTENSION);

class SqliteShell : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (s_shell.isEmpty())
            return;
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(s_dir->isValid());
        s_db = s_dir->filePath(QStringLiteral("suite.db"));
        ASSERT_EQ(apptest::run(QStringLiteral(IMAESTROS_DBINIT), {s_db}).status, 0);
        const apptest::Outcome sample = apptest::writeSamplePackage(s_dir->path(), 30);
        ASSERT_EQ(sample.status, 0) << sample.err.toStdString();
        const apptest::Outcome received =
            apptest::run(QStringLiteral(IMAESTROS_BIN),
                         {QStringLiteral("@Server=!;@DbName=%1;@Usuario=operador;@ParametroAdicional=AUTO").arg(s_db)},
                         {{QStringLiteral("IMAESTROS_HOME"), s_dir->path()}}, s_dir->path());
        // 8: the sample package carries rows meant to be rejected
        ASSERT_TRUE(received.status == 0 || received.status == 8) << received.err.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override
    {
        if (s_shell.isEmpty())
            GTEST_SKIP() << "sqlite3 is not installed";
    }
    // The shell as the README shows it: the extension loaded by -cmd, one statement.
    static apptest::Outcome shell(const QString &sql, bool load = true)
    {
        QStringList arguments;
        if (load)
            arguments << QStringLiteral("-cmd") << QStringLiteral(".load %1").arg(kExtension);
        arguments << QStringLiteral("-bail") << s_db << sql;
        return apptest::run(s_shell, arguments);
    }

    static QString s_shell;
    static QTemporaryDir *s_dir;
    static QString s_db;
};

QString SqliteShell::s_shell;
QTemporaryDir *SqliteShell::s_dir = nullptr;
QString SqliteShell::s_db;

TEST_F(SqliteShell, WithoutTheExtensionTheCollationIsMissing)
{
    const apptest::Outcome bare = shell(QStringLiteral("PRAGMA integrity_check"), false);
    EXPECT_NE(bare.status, 0);
    EXPECT_TRUE((bare.out + bare.err).contains(QStringLiteral("VKTEXT"))) << (bare.out + bare.err).toStdString();
}

TEST_F(SqliteShell, IntegrityCheckAndTheViewsReadWithTheExtension)
{
    const apptest::Outcome check = shell(QStringLiteral("PRAGMA integrity_check"));
    EXPECT_EQ(check.status, 0) << check.err.toStdString();
    EXPECT_EQ(check.out.trimmed(), QStringLiteral("ok")) << check.out.toStdString();

    for (const char *view : {"V_MA_PRECIOS", "V_MA_PRECIOSCAB", "V_MA_ARTICULOS", "VT_MA_ARTICULOS"}) {
        const apptest::Outcome read = shell(QStringLiteral("SELECT count(*) FROM %1").arg(QString::fromLatin1(view)));
        EXPECT_EQ(read.status, 0) << view << ": " << read.err.toStdString();
        EXPECT_GT(read.out.trimmed().toInt(), 0) << view << ": " << read.out.toStdString();
    }
}

// Case and trailing blanks do not count, in a bare compare and against the rows the
// reception stored (their codes found by a key typed in another case with blanks).
TEST_F(SqliteShell, TextComparesAsTheProgramComparesIt)
{
    const struct {
        const char *sql;
        const char *expected;
    } cases[] = {
        {"SELECT 'Abc' = 'aBC   ' COLLATE VKTEXT", "1"},
        {"SELECT 'Ñandú' = 'ñANDÚ' COLLATE VKTEXT", "1"},
        {"SELECT 'abc' < 'ABD' COLLATE VKTEXT", "1"},
        {"SELECT 'abc' = 'abd' COLLATE VKTEXT", "0"},
        {"SELECT 'ABC  ' LIKE 'a_c'", "1"},
        {"SELECT count(*) = (SELECT count(*) FROM MA_ARTICULOS) FROM MA_ARTICULOS a "
         "WHERE EXISTS (SELECT 1 FROM MA_ARTICULOS b "
         "WHERE b.IdArticulo = lower(a.IdArticulo) || '  ' AND b.Descripcion = upper(a.Descripcion))",
         "1"},
        // a join the engine serves with an automatic index and, unless turned off as the
        // program does, a Bloom filter that compares bytes and loses about one row in twenty
        {"CREATE TEMP TABLE a (x TEXT COLLATE VKTEXT); CREATE TEMP TABLE b (y TEXT COLLATE VKTEXT); "
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
         "INSERT INTO a SELECT 'K' || i FROM n; INSERT INTO b SELECT lower(x) || '  ' FROM a; "
         "SELECT count(*) FROM a JOIN b ON a.x = b.y",
         "2000"},
    };
    for (const auto &c : cases) {
        const apptest::Outcome answer = shell(QString::fromUtf8(c.sql));
        EXPECT_EQ(answer.status, 0) << c.sql << ": " << answer.err.toStdString();
        EXPECT_EQ(answer.out.trimmed(), QString::fromLatin1(c.expected)) << c.sql;
    }
}

} // namespace
