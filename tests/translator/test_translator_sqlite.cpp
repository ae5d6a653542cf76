// The translations run on a real SQLite engine: what the translator writes
// must be accepted by it and mean what SQL Server meant.
#include "platform/ado/SqlTranslator.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ado::Engine;
using ado::SqlTranslator;
using ado::TranslatedStatement;

namespace {

// Stand-in for the backend's collation: no case, no trailing blanks.
int compareText(void *, int la, const void *a, int lb, const void *b)
{
    // Both sides are reduced to the same form before the compare, so 'M' equals 'm' and 'ab  '
    // equals 'ab'. Leading blanks stay, and so '   7' differs from '7'.
    auto norm = [](const void *p, int n) {
        // SQLite passes a pointer and a byte count, and the text need not end in a NUL.
        std::string s(static_cast<const char *>(p), size_t(n));
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        // The cast keeps bytes above 127 from reaching tolower as negative numbers, which is
        // undefined behaviour.
        for (char &c : s)
            c = char(tolower(static_cast<unsigned char>(c)));
        return s;
    };
    return norm(a, la).compare(norm(b, lb));
}

// Gives each test its own in-memory database whose schema has itself gone through the translator.
// Tests change data with run and read it back with column, and both translate their text first.
class SqlTranslatorOnSqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        // The collations must be registered before the schema runs, because SQLite refuses a
        // statement that needs a collation unknown to the connection.
        sqlite3_create_collation(m_db, "VKTEXT", SQLITE_UTF8, nullptr, compareText);
        // The backend's date collation is not under test here; any order will do.
        sqlite3_create_collation(m_db, "VKDATE", SQLITE_UTF8, nullptr, compareText);
        // The two tables differ on purpose. In the first the identity column is not the primary
        // key, in the second it is, and SQLite numbers rows by itself only for an integer primary
        // key. GO separates the batches.
        const std::string schema = run(
            "CREATE TABLE [dbo].[MV_TRANSMISIONES] ([ID] [int] IDENTITY(1,1) NOT NULL, [TIPO] [char](1) NOT NULL, "
            "[TRANSMISION] [char](4) NOT NULL, [LOG] [varchar](20) NULL, [FECHA] DATETIME NOT NULL DEFAULT getdate(), "
            "CONSTRAINT [PK_MV] PRIMARY KEY CLUSTERED ([TIPO] ASC, [TRANSMISION] ASC)) ON [PRIMARY]\nGO\n"
            "CREATE TABLE AUX_ERR (ID int IDENTITY(1,1) NOT NULL PRIMARY KEY, Descripcion nvarchar(10) NULL)");
        // A fatal failure in SetUp keeps the test body from running against a missing schema.
        ASSERT_EQ(schema, "");
    }
    void TearDown() override { sqlite3_close(m_db); }

    // Runs a batch; returns the first error message, "" when all ran.
    std::string run(const std::string &batch)
    {
        // Statements run in order and the loop stops at the first refusal, so those before it have
        // already taken effect. Transaction statements are recognised by their kind and get
        // SQLite's own word here; the others run the translated text.
        for (const TranslatedStatement &s : SqlTranslator(Engine::SQLite).translate(QString::fromStdString(batch))) {
            const std::string sql = s.kind == TranslatedStatement::Kind::Begin ? "BEGIN"
                : s.kind == TranslatedStatement::Kind::Commit                  ? "COMMIT"
                : s.kind == TranslatedStatement::Kind::Rollback                ? "ROLLBACK"
                                                                               : s.sql.toStdString();
            char *err = nullptr;
            if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
                // The message belongs to SQLite and has to be copied before sqlite3_free releases
                // it. The failing SQL is appended so that a test log shows what the translator
                // wrote.
                std::string msg = err ? err : "?";
                sqlite3_free(err);
                return msg + " in: " + sql;
            }
        }
        return {};
    }

    // First column of every row of a one-statement query.
    std::vector<std::string> column(const std::string &query)
    {
        const auto out = SqlTranslator(Engine::SQLite).translate(QString::fromStdString(query));
        // ASSERT_EQ cannot be used in a function that returns a value. After a failed count the
        // code goes on, and value(0) gives a default statement when the list is empty.
        EXPECT_EQ(out.size(), 1u);
        std::vector<std::string> v;
        sqlite3_stmt *st = nullptr;
        // The byte array is kept in a variable because both the prepare and the failure message
        // use its pointer.
        const QByteArray sql = out.value(0).sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(m_db) << " in: " << sql.constData();
            return v;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            // The pointer lasts until the next step, so the text is copied into the vector at
            // once. An SQL NULL comes back as the word NULL, which a test can compare like other
            // text.
            const unsigned char *t = sqlite3_column_text(st, 0);
            v.push_back(t ? reinterpret_cast<const char *>(t) : "NULL");
        }
        // An unfinalized statement would make sqlite3_close in TearDown report busy and leave the
        // connection open.
        sqlite3_finalize(st);
        return v;
    }

    sqlite3 *m_db = nullptr;
};

using Rows = std::vector<std::string>;

TEST_F(SqlTranslatorOnSqlite, SchemaWritesAndReadsBack)
{
    // The batch has no semicolons: its statements are parted by line ends, some of them a bare CR.
    // It also carries a SET option, a transaction and an N'' literal, all of which must get
    // through translation.
    ASSERT_EQ(run("SET NOCOUNT ON\nBEGIN TRANSACTION \r\r"
                  "INSERT INTO MV_TRANSMISIONES (TIPO,TRANSMISION,LOG) VALUES ('M','   7',N'a')\r"
                  "INSERT INTO MV_TRANSMISIONES (TIPO,TRANSMISION,LOG) VALUES ('N','   1','b')\r\nCOMMIT TRANSACTION"),
              "");
    // The table starts empty and numbers from 1 in steps of 1, so the second insert has ID 2.
    EXPECT_EQ(column("SELECT @@IDENTITY"), (Rows{"2"}));
    EXPECT_EQ(column("SELECT ID FROM MV_TRANSMISIONES with(nolock) ORDER BY ID"), (Rows{"1", "2"}));
    // Neither insert names FECHA, so a value there proves that the getdate() default was carried
    // over.
    EXPECT_EQ(column("SELECT COUNT(*) FROM MV_TRANSMISIONES WHERE FECHA IS NULL"), (Rows{"0"}));
    // The stored 'M' matches the literal 'm' through the collation. The result keeps its three
    // leading blanks, as a char(4) value must.
    EXPECT_EQ(column("SELECT TOP 1  TRANSMISION FROM dbo.MV_TRANSMISIONES with(nolock)  WHERE TIPO = 'm'"),
              (Rows{"   7"}));
    // The plus sign has to become text concatenation, since SQLite would add the operands as
    // numbers. LTRIM turns '   7' into '7', which gives 'M-7'.
    EXPECT_EQ(column("SELECT [TIPO] + '-' + LTRIM(TRANSMISION) FROM MV_TRANSMISIONES ORDER BY ID"),
              (Rows{"M-7", "N-1"}));
}

// Covers the identity column that is also the primary key, with two statements parted by a
// semicolon on one line.
TEST_F(SqlTranslatorOnSqlite, IdentityKeyAutoIncrements)
{
    ASSERT_EQ(run("INSERT INTO AUX_ERR (Descripcion) VALUES ('x'); INSERT INTO AUX_ERR (Descripcion) VALUES ('y')"),
              "");
    EXPECT_EQ(column("SELECT SCOPE_IDENTITY()"), (Rows{"2"}));
}

TEST_F(SqlTranslatorOnSqlite, TooLongTextFailsWithTheLengthCheck)
{
    // The text has 11 characters for an nvarchar(10) column. SQLite does not enforce declared
    // lengths, so the refusal must come from a named check, whose name shows up in the error.
    // Exactly 10 characters pass below.
    const std::string err = run("INSERT INTO AUX_ERR (Descripcion) VALUES ('12345678901')");
    EXPECT_NE(err.find("vklen_Descripcion"), std::string::npos) << err;
    EXPECT_EQ(run("INSERT INTO AUX_ERR (Descripcion) VALUES ('1234567890')"), "");
}

TEST_F(SqlTranslatorOnSqlite, GuardedInsertRunsOnce)
{
    const std::string guarded = "IF NOT EXISTS (SELECT * FROM MV_TRANSMISIONES WHERE TIPO = 'M' AND TRANSMISION = "
                                "'   9') INSERT INTO MV_TRANSMISIONES (TIPO,TRANSMISION) VALUES ('M','   9')";
    ASSERT_EQ(run(guarded), "");
    // The second run finds the row and must skip the insert. Without the guard it would break the
    // primary key on TIPO and TRANSMISION, and run would return an error.
    ASSERT_EQ(run(guarded), "");
    EXPECT_EQ(column("SELECT COUNT(*) FROM MV_TRANSMISIONES"), (Rows{"1"}));
}

TEST_F(SqlTranslatorOnSqlite, DeleteAndUpdateInSqlServerForm)
{
    ASSERT_EQ(run("INSERT INTO MV_TRANSMISIONES (TIPO,TRANSMISION) VALUES ('M','   7');"
                  "INSERT INTO MV_TRANSMISIONES (TIPO,TRANSMISION) VALUES ('M','   8')"),
              "");
    // The comma inside 'A,B' belongs to the literal and must not split the SET list. The update
    // repeats its own table in FROM, and its WHERE has to leave the other row's LOG as NULL, which
    // ISNULL then shows as '-'.
    ASSERT_EQ(run("UPDATE MV_TRANSMISIONES SET LOG='A,B' FROM MV_TRANSMISIONES WHERE TRANSMISION='   7' AND TIPO='M'"),
              "");
    EXPECT_EQ(column("SELECT ISNULL(LOG, '-') FROM MV_TRANSMISIONES ORDER BY TRANSMISION"), (Rows{"A,B", "-"}));
    // SQL Server accepts DELETE without FROM, while SQLite's grammar requires it.
    ASSERT_EQ(run("DELETE MV_TRANSMISIONES WHERE TRANSMISION = '   8'"), "");
    EXPECT_EQ(column("SELECT COUNT(*) FROM MV_TRANSMISIONES"), (Rows{"1"}));
}

TEST_F(SqlTranslatorOnSqlite, StringFunctionsKeepSqlServerMeaning)
{
    // LEN leaves out trailing blanks, so the answer is 2, where SQLite's length would count 4.
    EXPECT_EQ(column("SELECT LEN('ab  ')"), (Rows{"2"}));
    // The text to find comes first and case is ignored, so 'B' is found at position 2.
    EXPECT_EQ(column("SELECT CHARINDEX('B', 'abcabc')"), (Rows{"2"}));
    // The search starts at the third character but the answer counts from the start of the whole
    // text: the first b is skipped and the next is at 5.
    EXPECT_EQ(column("SELECT CHARINDEX('b', 'abcabc', 3)"), (Rows{"5"}));
    // Nothing found must give 0 even with a start position; adding the offset without a check
    // would give 2.
    EXPECT_EQ(column("SELECT CHARINDEX('z', 'abcabc', 3)"), (Rows{"0"}));
    EXPECT_EQ(column("SELECT SUBSTRING('abcdef', 2, 3)"), (Rows{"bcd"}));
    // Style 103 writes day, month and year parted by slashes.
    EXPECT_EQ(column("SELECT CONVERT(VARCHAR(10), '2020-12-31', 103)"), (Rows{"31/12/2020"}));
    // Words inside a literal are data, so TOP and with(nolock) must come out untouched.
    EXPECT_EQ(column("SELECT 'TOP 5 with(nolock)' + N'x'"), (Rows{"TOP 5 with(nolock)x"}));
}

// A statement cut right after a word whose continuation the translator looks for reaches the
// engine as a text it refuses, as SQL Server refuses the cut statement; the whole one runs.
TEST_F(SqlTranslatorOnSqlite, StatementsCutAfterAKeyWordAreRefused)
{
    // The order of the cases matters: the whole first statement creates T1, which the later DROP
    // TABLE removes. Each rest begins with whatever blank the joined statement needs.
    const struct {
        const char *cut;
        const char *rest;
    } cases[] = {
        {"CREATE TABLE T1 (A INT NOT NULL, PRIMARY KEY (", "A))"},
        {"CREATE TABLE T2 (A INT NOT NULL, CONSTRAINT PK_T2 PRIMARY KEY CLUSTERED (", "A ASC))"},
        {"CREATE TABLE T3 (A INT NOT NULL DEFAULT", " 0)"},
        {"CREATE TABLE T4 (A INT NULL, F DATETIME CONSTRAINT DF_T4_F DEFAULT", " (getdate()))"},
        {"CREATE TABLE T5 (A INT NOT NULL REFERENCES AUX_ERR (ID) ON", " DELETE CASCADE)"},
        {"CREATE TABLE T6 (A INT PRIMARY KEY) ON", " [PRIMARY]"},
        {"CREATE UNIQUE INDEX IX1 ON", " AUX_ERR (Descripcion)"},
        {"CREATE NONCLUSTERED INDEX IX2 ON", " AUX_ERR (ID)"},
        {"IF 1=1 DROP", " TABLE T1"},
        // closing what the cut left open would make these valid
        {"CREATE TABLE T7 (A INT", ")"},
        {"SELECT ISNULL(ID, 0", ") FROM AUX_ERR"},
        {"SELECT TOP (1", ") ID FROM AUX_ERR"},
    };
    for (const auto &c : cases) {
        // The cut text runs before the whole one. Had it created its table or index after all, the
        // whole statement would then fail on the existing name.
        EXPECT_NE(run(c.cut), "") << c.cut;
        EXPECT_EQ(run(std::string(c.cut) + c.rest), "") << c.cut << c.rest;
    }
}

} // namespace
