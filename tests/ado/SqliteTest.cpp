/*
 * Checks the SQLite backend of the ado layer from its small parts up to whole connections. The
 * first tests call the date parser, the translation cache, the text comparison and the marker
 * rewriting directly with tables of input and expected output. The conversion tests open a raw
 * in-memory database, register the vk_ functions on it and compare two ways of getting one result,
 * so the engine itself supplies the expected value. The SqliteBackend tests send SQL through a
 * Connection and read the answer back from a recordset, the error list or the affected count.
 * Where a raw handle is used, registerAll has to run before statements are prepared, and
 * statements are finalized before the handle is closed.
 */
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "platform/ado/sqlite/DateText.h"
#include "platform/ado/sqlite/SqliteCommand.h"
#include "platform/ado/sqlite/SqliteConversions.h"
#include "platform/ado/sqlite/SqliteFunctions.h"
#include "platform/ado/sqlite/TranslationCache.h"

#include "tests/support/TestDatabase.h"
#include <sqlite3.h>

#include <QElapsedTimer>

#include <charconv>
#include <cmath>
#include <random>

#include <gtest/gtest.h>

using namespace ado;

namespace {

// The default argument is evaluated at each call, so a call without a path asks for a fresh file
// of its own. A test that opens the same file twice, or also reads it through a raw handle, gets
// the path first and passes it in.
std::unique_ptr<Connection> openSqlite(const QString &path = testsupport::freshSqliteFile())
{
    auto cnn = std::make_unique<Connection>();
    cnn->Open(testsupport::sqliteConnectionString(path));
    return cnn;
}

// Reads the first field of the row the new recordset stands on, as a string, so a count is
// compared with "11" and not 11. Further columns are ignored: "SELECT a, b" gives a. The statement
// has to return a row.
QString text(Connection &cnn, const QString &sql) { return cnn.Execute(sql)->field(0).Value().toString(); }

// Parsing and writing are checked together: parse turns the text into parts or gives no value, and
// normalised writes the parts in the one form used for storage, year first with a full time.
TEST(DateText, ReadsTheFormsTheSystemWrites)
{
    struct Case {
        const char *text;
        const char *normalised; // nullptr: not a date
    };
    // Slashed and dashed dates are read day first, so 01/02/2021 is the first of February.
    // Two-digit years turn at 50: 49 gives 2049 and 50 gives 1950. A missing time becomes
    // midnight, a missing date becomes 1900-01-01, and milliseconds are written when the text has
    // them. 31/02/2021 has the right shape but names no real day, so it is refused like plain
    // words are.
    const Case cases[] = {
        {"31/12/20 10:30", "2020-12-31 10:30:00"},
        {"31/12/20", "2020-12-31 00:00:00"},
        {"01/02/2021", "2021-02-01 00:00:00"},
        {"1/2/2021", "2021-02-01 00:00:00"},
        {"31-12-1999 23:59:58", "1999-12-31 23:59:58"},
        {"01/02/49", "2049-02-01 00:00:00"},
        {"01/02/50", "1950-02-01 00:00:00"},
        {"2021-02-01", "2021-02-01 00:00:00"},
        {"2021-02-01T08:05:09.123", "2021-02-01 08:05:09.123"},
        {"20210201 08:05", "2021-02-01 08:05:00"},
        {" 2021-02-01 08:05:09 ", "2021-02-01 08:05:09"},
        {"10:30", "1900-01-01 10:30:00"},
        {"31/02/2021", nullptr},
        {"13/13/2021", nullptr},
        {"2021", nullptr},
        {"hola", nullptr},
        {"31/12/2020 25:00", nullptr},
        {"31/12/2020 x", nullptr},
    };
    for (const Case &c : cases) {
        const auto parts = DateText::parse(c.text, qsizetype(strlen(c.text)));
        // A null expectation means parse must refuse the text; the loop then moves on, since there
        // are no parts to write and no string to compare with.
        if (!c.normalised) {
            EXPECT_FALSE(parts.has_value()) << c.text;
            continue;
        }
        // ASSERT leaves the test at once, which keeps the next line from dereferencing an empty
        // optional.
        ASSERT_TRUE(parts.has_value()) << c.text;
        EXPECT_EQ(DateText::normalised(*parts), QByteArray(c.normalised)) << c.text;
    }
}

// Translating by shape must give exactly what translating the text gives.
TEST(TranslationCache, GivesTheTranslatorsOwnResult)
{
    // The list mixes what can upset a reader of literals: doubled quotes, quotes in brackets,
    // comments and identifiers, GO and semicolons inside a string, numbers in hexadecimal or
    // exponent form, several statements in one text, and a string with no closing quote.
    const char *statements[] = {
        "SELECT TOP 1 * FROM MA_ARTICULOS with(nolock) WHERE IdArticulo = '0001' AND Precio > 12.5",
        "SELECT TOP 10 Descripcion FROM dbo.[MA CUENTAS] WHERE [Nombre 'raro'] = N'Ñandú' ORDER BY 1",
        "SELECT ISNULL(Nombre, 'sin nombre') + ' (' + LTRIM(RTRIM(Codigo)) + ')' AS T FROM TA_RUBROS",
        "SELECT LEN('abc'), CHARINDEX('b', Nombre), SUBSTRING(Nombre, 2, 3) FROM T WHERE -5 < X",
        "SELECT CONVERT(varchar(10), Fecha, 103) AS F, CONVERT(int, '12') FROM MV_TRANSMISIONES",
        "INSERT INTO MV_TRANSMISIONES (NUMERO, TIPO, FECHA) VALUES (17, 'N', '31/12/20 10:30')",
        "INSERT INTO T (A) VALUES ('it''s; GO -- not a comment')",
        "UPDATE TA_CONFIGURACION SET Valor = 'x' WHERE Clave = 'TimeOut' -- it's a comment",
        "IF NOT EXISTS (SELECT * FROM T WHERE ID = 3) INSERT INTO T (ID, N) VALUES (3, 'tres')",
        "DELETE T WHERE FECHA < getDate() AND N IN (1, 2, 3.5)",
        "BEGIN TRANSACTION",
        "COMMIT TRANSACTION",
        "ROLLBACK TRANSACTION",
        "INSERT INTO A VALUES (1, 'a')\r\nGO\r\nINSERT INTO A VALUES (2, 'b'); UPDATE A SET N = 0",
        "EXEC VK_CREACALENDARIO '01/01/2021', '31/12/2021'",
        "CREATE TABLE X (ID INT PRIMARY KEY, NOMBRE VARCHAR(30) NOT NULL, P DECIMAL(18, 4))",
        "SELECT /* 'quoted' 12 */ 0x1F, 1e5, 987654000001 FROM T",
        "SELECT CONVERT(varchar, 987654000001) FROM T",
        "SELECT 'unterminated FROM T",
        "SELECT @@IDENTITY",
    };
    // One cache serves both passes, so that the second pass meets shapes stored by the first. The
    // plain translator supplies the expected result for the same text.
    TranslationCache cache(Engine::SQLite);
    const SqlTranslator translator(Engine::SQLite);
    for (int pass = 0; pass < 2; ++pass) { // the second pass reads the remembered shapes
        for (const char *text : statements) {
            QString sql = QString::fromUtf8(text);
            // This changes the INSERT INTO MV_TRANSMISIONES statement, whose values become (18,
            // 'M', ...); the other texts repeat unchanged. A cache that handed back the finished
            // text of the first pass would still say 17 and 'N' and fail.
            if (pass == 1) // other values, same shapes
                sql.replace(QLatin1String("17"), QLatin1String("18"))
                    .replace(QLatin1String("'N'"), QLatin1String("'M'"));
            const auto expected = translator.translate(sql);
            const auto actual = cache.translate(sql);
            // One text can translate to several statements, as the one with GO does. The sizes
            // must agree before the loop indexes both lists with the same i.
            ASSERT_EQ(actual.size(), expected.size()) << text;
            for (qsizetype i = 0; i < expected.size(); ++i) {
                EXPECT_EQ(actual[i].kind, expected[i].kind) << text;
                EXPECT_EQ(actual[i].sql, expected[i].sql) << text;
            }
        }
    }
}

// Statements of one shape compile once with their literals bound; statements that read a
// literal's place keep it in the text.
TEST(TranslationCache, BindsLiteralsWhereTheyAreValues)
{
    // literals is the number of values taken out of the text, to be compared with the number that
    // translateBound hands back.
    struct Case {
        const char *sql;
        const char *bound; // nullptr: not bound
        int literals;
    };
    // Markers are numbered by where the literal stands in the source, not in the result: TOP 3
    // comes first, so it is ?1 even though it ends up last, in LIMIT. The string is ?2 and 2.5 is
    // ?3, with the minus sign left in the text. In ORDER BY 2 and GROUP BY 1 the number names a
    // column position, and a bound value there would be a mere constant. Numbers inside a CASE are
    // values again, so those are bound even under ORDER BY.
    const Case cases[] = {
        {"SELECT TOP 3 A FROM T WHERE B = 'it''s' AND C > -2.5", "SELECT A FROM T WHERE B = ?2 AND C > -?3 LIMIT ?1",
         3},
        {"SELECT A, B FROM T ORDER BY 2", nullptr, 0},
        {"SELECT A FROM T WHERE B = 1 GROUP BY A, 1", nullptr, 0},
        {"SELECT A FROM T WHERE B = 1 ORDER BY CASE WHEN A = 2 THEN 0 ELSE 1 END",
         "SELECT A FROM T WHERE B = ?1 "
         "ORDER BY CASE WHEN A = ?2 THEN "
         "?3 ELSE ?4 END",
         4},
        {"PRAGMA table_info('T')", nullptr, 0},
    };
    TranslationCache cache(Engine::SQLite);
    for (const Case &c : cases) {
        QList<TranslatedStatement> out;
        // The literals come back as views, which own no characters, so the source text is kept in
        // a named string that outlives the checks below.
        std::vector<QStringView> literals;
        const QString sql = QString::fromUtf8(c.sql);
        const bool bound = cache.translateBound(sql, out, literals);
        if (!c.bound) {
            // When binding is refused there is no bound text or literal count to compare, so the
            // case ends with this check.
            EXPECT_FALSE(bound) << c.sql;
            continue;
        }
        ASSERT_TRUE(bound) << c.sql;
        ASSERT_EQ(out.size(), 1) << c.sql;
        EXPECT_EQ(out[0].sql.toStdString(), c.bound);
        EXPECT_EQ(int(literals.size()), c.literals) << c.sql;
    }
}

// Column numbers in ORDER BY keep ordering; literals bound or not give the same rows.
TEST(SqliteBackend, ShapedStatementsReadAsWritten)
{
    // The three rows run in opposite directions, a rising while b falls from z to x, so a lost or
    // wrong ordering changes the first row read.
    auto cnn = openSqlite();
    cnn->Execute(QStringLiteral("CREATE TABLE s (a INT, b VARCHAR(5))"));
    cnn->Execute(QStringLiteral("INSERT INTO s VALUES (1, 'z'); INSERT INTO s VALUES (2, 'y'); "
                                "INSERT INTO s VALUES (3, 'x')"));
    // Ordering by the second column puts 'x' first, and its a is 3. If the 2 were bound as a value
    // it would order nothing, and the row with a = 1 could come first.
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT a, b FROM s ORDER BY 2")), QStringLiteral("3"));
    // This statement and the next have one shape and differ in the literal. Without 'x' the
    // highest b is 'z', so a is 1; without 'z' it is 'y', so a is 2. A value left over from the
    // first run would show in the second.
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT TOP 1 a FROM s WHERE b <> 'x' ORDER BY b DESC")), QStringLiteral("1"));
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT TOP 1 a FROM s WHERE b <> 'z' ORDER BY b DESC")), QStringLiteral("2"));
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT COUNT(*) FROM s WHERE a IN (1, 3) AND b LIKE '%'")),
              QStringLiteral("2"));
    // The plus sign must join strings as in SQL Server, since SQLite's own + would add numbers.
    // The doubled quote must reach the result as a single one.
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT 'it''s' + b FROM s WHERE a = 2")), QStringLiteral("it'sy"));
}

// The comparison decides both equality and order, so the checks look at the sign of the result as
// well as at zero.
TEST(VkTextCollation, IgnoresCaseAndTrailingBlanks)
{
    // Lengths are given in bytes, and an accented letter takes two of them in UTF-8, so byte
    // counts and character counts differ in several cases below.
    auto cmp = [](const char *a, const char *b) {
        return SqliteFunctions::compareText(a, int(strlen(a)), b, int(strlen(b)));
    };
    EXPECT_EQ(cmp("abc", "ABC"), 0);
    EXPECT_EQ(cmp("abc  ", "abc"), 0);
    EXPECT_EQ(cmp("ÑANDÚ", "ñandú"), 0);
    EXPECT_EQ(cmp("ÁÉÍÓÚ", "áéíóú"), 0);
    EXPECT_NE(cmp("a", "á"), 0) << "accents still count, as in SQL Server's default";
    EXPECT_NE(cmp(" abc", "abc"), 0) << "leading blanks count";
    EXPECT_LT(cmp("abc", "abd"), 0);
    // Ignoring trailing blanks must not turn into ignoring a longer ending: a text that is the
    // beginning of another still sorts before it.
    EXPECT_LT(cmp("ab", "abc"), 0);
    // By bytes 'B' (0x42) comes before 'a' (0x61), so this holds only if case is folded for
    // ordering too, not just for equality.
    EXPECT_GT(cmp("B", "a"), 0);
    // a difference inside a character after an equal beginning
    EXPECT_EQ(cmp("   1001 añb", "   1001 AÑB"), 0);
    // In UTF-8 è is C3 A8 and é is C3 A9: the first differing byte lies in the middle of a
    // character. A comparison that skips the equal beginning has to step back to the start of that
    // character before it decodes.
    EXPECT_LT(cmp("   1001 è", "   1001 é"), 0);
    EXPECT_GT(cmp("   1002", "   1001"), 0);
}

// A number bound to an amount or a decimal is stored as its shortest digits read as text would
// be: whatever way the conversion takes for it, the value and its storage class agree.
TEST(SqliteConversions, BoundNumbersStoreAsTheirDigitsWould)
{
    // The vk_ functions are looked up when a statement is prepared, so they must be registered on
    // this handle before the loop over the calls.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(SqliteFunctions::registerAll(db), SQLITE_OK);
    // Hand-picked cases: both zeros, sums with long digits such as 0.1 + 0.2, very small and very
    // large numbers, and values with a 5 just past the fourth decimal, such as 214748.36475, where
    // rounding the double and rounding its digits could disagree.
    std::vector<double> values{0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               0.5,
                               1.005,
                               -1.005,
                               0.1 + 0.2,
                               9014.66,
                               123456.78905,
                               99999.99995,
                               214748.3647,
                               214748.36475,
                               922337203685477.0,
                               99999999999999.98,
                               1e14,
                               1e15,
                               1e-5,
                               5e-5,
                               1.23e20,
                               12345.6789,
                               -12345.6789};
    // The fixed seed gives the same 3000 numbers on each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    for (int i = 0; i < 3000; ++i) {
        // The power of ten runs from -2 to 14, which spreads the numbers from small fractions to
        // fifteen digits before the point.
        const double magnitude = std::pow(10.0, int(random() % 17) - 2);
        const double scaled = double(random() % 1000000) / 1000000.0 * magnitude;
        const int decimals = int(random() % 7);
        // Rounding to between 0 and 6 decimals makes numbers of the kind people type: 3.14159 with
        // two decimals goes through round(314.159) = 314 and gives 3.14.
        const double value = std::round(scaled * std::pow(10.0, decimals)) / std::pow(10.0, decimals);
        values.push_back(random() % 2 ? -value : value);
    }
    for (const char *call : {"vk_money(?, 'M')", "vk_smallmoney(?, 'S')", "vk_decimal(?, 9, 4, 'D')",
                             "vk_decimal(?, 18, 6, 'F')", "vk_decimal(?, 10, 0, 'Z')"}) {
        sqlite3_stmt *stmt = nullptr;
        // The call stands twice in the statement, once for its value and once for its storage
        // class. That makes two separate markers, so the code below binds the same value to both 1
        // and 2.
        const std::string sql = std::string("SELECT ") + call + ", typeof(" + call + ")";
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
        // Runs the statement once with whatever bind sets. The reset has to come first, because
        // SQLite refuses to bind to a statement that has been stepped and not reset. A conversion
        // that raises an error gives no row and is returned as "refused", so both ways must also
        // agree on what they refuse.
        auto convert = [&](auto bind) {
            sqlite3_reset(stmt);
            bind();
            const int rc = sqlite3_step(stmt);
            const std::string out = rc != SQLITE_ROW
                ? std::string("refused")
                : std::string(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))) + " "
                    + std::to_string(sqlite3_column_double(stmt, 0));
            // The string carries the storage class and the value to six decimals, for a readable
            // failure; the double beside it allows an exact comparison.
            return std::make_pair(out, rc == SQLITE_ROW ? sqlite3_column_double(stmt, 0) : 0.0);
        };
        for (const double x : values) {
            char digits[64];
            // Without a precision, to_chars gives the shortest digits that read back as the same
            // double, and the fixed format keeps exponents out: 1e-5 becomes 0.00001. It writes no
            // terminating zero, which is why the text is bound with its length, end - digits.
            const auto end = std::to_chars(digits, digits + sizeof digits, x, std::chars_format::fixed).ptr;
            const auto asNumber = convert([&] {
                sqlite3_bind_double(stmt, 1, x);
                sqlite3_bind_double(stmt, 2, x);
            });
            const auto asText = convert([&] {
                sqlite3_bind_text(stmt, 1, digits, int(end - digits), SQLITE_TRANSIENT);
                sqlite3_bind_text(stmt, 2, digits, int(end - digits), SQLITE_TRANSIENT);
            });
            EXPECT_EQ(asNumber.first, asText.first) << call << " of " << std::string(digits, end);
            EXPECT_EQ(asNumber.second, asText.second) << call << " of " << std::string(digits, end);
        }
        // Whole numbers at the edges: a decimal of 9 digits with 4 after the point has room for
        // 99999 but not for 100000. The smallest 64-bit integer is written as a subtraction
        // because its digits alone do not fit a signed literal.
        for (const qint64 n :
             {qint64(0), qint64(-7), qint64(99999), qint64(100000), qint64(214748), qint64(922337203685477),
              qint64(9223372036854775807), qint64(-9223372036854775807) - 1}) {
            const std::string digits = std::to_string(n);
            const auto asNumber = convert([&] {
                sqlite3_bind_int64(stmt, 1, n);
                sqlite3_bind_int64(stmt, 2, n);
            });
            const auto asText = convert([&] {
                sqlite3_bind_text(stmt, 1, digits.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(stmt, 2, digits.c_str(), -1, SQLITE_TRANSIENT);
            });
            EXPECT_EQ(asNumber.first, asText.first) << call << " of " << digits;
        }
        // An unfinalized statement would make sqlite3_close fail and leave the database open.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}

// The conversions run on the client give what the engine's calls of them give, value for
// value: the same storage class and value, or the same error.
TEST(SqliteConversions, RunHereTheyGiveWhatTheEnginesCallGives)
{
    using Conv = SqliteConversions::Conversion;
    using F = Conv::Function;
    // Each value goes through each conversion twice, once as SQL in this database and once through
    // SqliteConversions::convert. Both outcomes are turned into a string of the form class:value
    // or error:message, and the strings are compared.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    ASSERT_EQ(SqliteFunctions::registerAll(db), SQLITE_OK);
    // The two members describe the same conversion and must be kept in step: the numbers after the
    // function are the arguments after the marker, as in 9, 4 for vk_decimal(?, 9, 4, 'D'), and
    // the last text is the name passed at the end.
    struct Call {
        Conv conversion;
        const char *sql;
    };
    const Call calls[] = {
        {{F::Int, 0, 0, "I"}, "vk_int(?, 'I')"},
        {{F::SmallInt, 0, 0, "S"}, "vk_smallint(?, 'S')"},
        {{F::TinyInt, 0, 0, "T"}, "vk_tinyint(?, 'T')"},
        {{F::BigInt, 0, 0, "B"}, "vk_bigint(?, 'B')"},
        {{F::Bit, 0, 0, "X"}, "vk_bit(?, 'X')"},
        {{F::Float, 0, 0, "F"}, "vk_float(?, 'F')"},
        {{F::Money, 0, 0, "M"}, "vk_money(?, 'M')"},
        {{F::SmallMoney, 0, 0, "SM"}, "vk_smallmoney(?, 'SM')"},
        {{F::Decimal, 9, 4, "D"}, "vk_decimal(?, 9, 4, 'D')"},
        {{F::DateTime, 0, 0, "DT"}, "vk_datetime(?, 'DT')"},
        {{F::SmallDateTime, 0, 0, "SD"}, "vk_smalldatetime(?, 'SD')"},
        {{F::Date, 0, 0, "DA"}, "vk_date(?, 'DA')"},
        {{F::Char, 4, 0, "C"}, "vk_char(?, 4, 'C')"},
    };
    using V = SqliteConversions::Value;
    // Texts that some types take and others refuse: blanks around a number, a decimal comma, an
    // exponent, a day that does not exist. For the char of length 4, "ñañá" has four characters
    // but seven bytes, and "abcde" is one character too long.
    const std::vector<std::string> texts = {
        "",           "  12 ",     "12.7",     "-3",          "abc",
        "true",       "1e3",       "12345678", "99999.99995", "1,5",
        "ab  ",       "abcde",     "ñañá",     "31/12/2020",  "2021-02-01 10:30:29.999",
        "1752-12-31", "30/02/2021"};
    // The integers step past one SQL Server type after another: 300 is too large for a tinyint,
    // 40000 for a smallint and 3000000000 for an int.
    std::vector<V> values = {V{},
                             V{V::Type::Integer, 0},
                             V{V::Type::Integer, 7},
                             V{V::Type::Integer, 300},
                             V{V::Type::Integer, 40000},
                             V{V::Type::Integer, 3000000000},
                             V{V::Type::Integer, std::numeric_limits<qint64>::min()},
                             V{V::Type::Real, 0, 12.7},
                             V{V::Type::Real, 0, -0.5},
                             V{V::Type::Real, 0, 1.23455},
                             V{V::Type::Real, 0, 214748.36475},
                             V{V::Type::Real, 0, 1e300},
                             V{V::Type::Real, 0, 45000.25},
                             V{V::Type::Blob, 0, 0, "ab", 2}};
    // These values hold bare pointers into the strings of texts, so texts must stay alive and
    // unchanged for as long as values is used.
    for (const std::string &t : texts)
        values.push_back(V{V::Type::Text, 0, 0, t.c_str(), int(t.size())});
    for (const Call &call : calls) {
        sqlite3_stmt *stmt = nullptr;
        const std::string sql = std::string("SELECT ") + call.sql + ", typeof(" + call.sql + ")";
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
        for (const V &v : values) {
            // Both markers get the same value, since the call appears once for the result and once
            // for its typeof.
            for (int i = 1; i <= 2; ++i) {
                switch (v.type) {
                case V::Type::Null:
                    sqlite3_bind_null(stmt, i);
                    break;
                case V::Type::Integer:
                    sqlite3_bind_int64(stmt, i, v.integer);
                    break;
                case V::Type::Real:
                    sqlite3_bind_double(stmt, i, v.real);
                    break;
                case V::Type::Text:
                    // SQLITE_STATIC tells SQLite not to copy the text, which holds because its
                    // owner lives until the end of the test.
                    sqlite3_bind_text(stmt, i, v.text, v.bytes, SQLITE_STATIC);
                    break;
                case V::Type::Blob:
                    sqlite3_bind_blob(stmt, i, v.text, v.bytes, SQLITE_STATIC);
                    break;
                }
            }
            const int rc = sqlite3_step(stmt);
            // A NULL result has no text, and adding a null pointer to a string is undefined, so
            // that case yields "null:" with nothing after the colon.
            const std::string engine = rc == SQLITE_ROW
                ? std::string(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))) + ":"
                    + (sqlite3_column_type(stmt, 0) == SQLITE_NULL
                           ? std::string()
                           : reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)))
                : std::string("error:") + sqlite3_errmsg(db);
            // The reset waits until the row or the error message has been copied, because it ends
            // the life of the column texts. It also makes the statement ready for the next value's
            // binds.
            sqlite3_reset(stmt);
            SqliteConversions::Result r;
            SqliteConversions::convert(call.conversion, v, r);
            using K = SqliteConversions::Result::Kind;
            // The client's result as the engine shows a value of it.
            V out = v;
            // A kind with no branch in this chain leaves out equal to the input value. For text,
            // out points into r, so r has to live until the value has been shown.
            if (r.kind == K::Null)
                out = V{};
            else if (r.kind == K::Integer)
                out = V{V::Type::Integer, r.integer};
            else if (r.kind == K::Real)
                out = V{V::Type::Real, 0, r.real};
            else if (r.kind == K::Text)
                out = V{V::Type::Text, 0, 0, r.text.c_str(), int(r.text.size())};
            // For an error, r.text holds the message, which must match the engine's word for word.
            // Other kinds replace this string below.
            std::string here = "error:" + r.text;
            if (r.kind != K::Error) {
                sqlite3_stmt *show = nullptr;
                // SQLite itself turns the client's result into text, so a real is printed by the
                // same code as in the engine's answer and formatting cannot cause a difference.
                // The numbered marker ?1 is used twice but bound once.
                sqlite3_prepare_v2(db, "SELECT typeof(?1), ?1", -1, &show, nullptr);
                // Null needs no branch: a parameter that was not bound reads as NULL.
                if (out.type == V::Type::Integer)
                    sqlite3_bind_int64(show, 1, out.integer);
                else if (out.type == V::Type::Real)
                    sqlite3_bind_double(show, 1, out.real);
                else if (out.type == V::Type::Text)
                    sqlite3_bind_text(show, 1, out.text, out.bytes, SQLITE_STATIC);
                else if (out.type == V::Type::Blob)
                    sqlite3_bind_blob(show, 1, out.text, out.bytes, SQLITE_STATIC);
                sqlite3_step(show);
                const auto *shownText = reinterpret_cast<const char *>(sqlite3_column_text(show, 1));
                here = std::string(reinterpret_cast<const char *>(sqlite3_column_text(show, 0))) + ":"
                    + (shownText ? shownText : "");
                sqlite3_finalize(show);
            }
            const std::string shown = v.type == V::Type::Text
                ? std::string(v.text, size_t(v.bytes))
                : std::to_string(v.integer) + "/" + std::to_string(v.real);
            EXPECT_EQ(here, engine) << call.sql << " of " << shown;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
}

// Each conversion call the translation writes around a marker becomes a parameter of its own;
// calls around anything else, and texts in quotes, stay as written.
TEST(SqliteCommand, ConversionsAroundMarkersBecomeParametersOfTheirOwn)
{
    // bare is the statement expected after the calls are taken out, and values says which
    // parameter feeds each new marker, counted from zero: @vkp1 is 0 and @vkp2 is 1.
    struct Case {
        const char *sql;
        const char *bare;
        std::vector<int> values;
    };
    // New markers are numbered in the order the calls are found, whatever parameter they wrap: in
    // the UPDATE, the call around @vkp2 becomes @vkc0 with the value index 1. A plain @vkp3 keeps
    // its name. A vk_ name that is only the tail of a longer one, as in x_vk_int, and an unknown
    // one such as vk_nothing are left alone.
    const Case cases[] = {
        {"INSERT INTO t (a, b, c) VALUES (vk_money(@vkp1, 'A'), vk_char(@vkp2, 4, 'B''s'), @vkp3)",
         "INSERT INTO t (a, b, c) VALUES (@vkc0, @vkc1, @vkp3)",
         {0, 1}},
        {"UPDATE t SET d = vk_decimal(@vkp2, 9, 4, 'D') WHERE k = @vkp1",
         "UPDATE t SET d = @vkc0 WHERE k = @vkp1",
         {1}},
        {"INSERT INTO t (a) VALUES (vk_money('1,5', 'A'))", "INSERT INTO t (a) VALUES (vk_money('1,5', 'A'))", {}},
        {"SELECT 'vk_money(@vkp1, ''A'')', x_vk_int(@vkp2, 'I')",
         "SELECT 'vk_money(@vkp1, ''A'')', x_vk_int(@vkp2, 'I')",
         {}},
        {"INSERT INTO t (a) VALUES (vk_nothing(@vkp1, 'A'))", "INSERT INTO t (a) VALUES (vk_nothing(@vkp1, 'A'))", {}},
    };
    for (const Case &c : cases) {
        std::vector<SqliteConversions::Conversion> conversions;
        std::vector<int> values;
        EXPECT_EQ(SqliteCommand::withoutConversions(c.sql, conversions, values).toStdString(), std::string(c.bare))
            << c.sql;
        EXPECT_EQ(values, c.values) << c.sql;
    }
    std::vector<SqliteConversions::Conversion> conversions;
    std::vector<int> values;
    // The rewritten text was checked above; this call is for the parsed arguments. The first
    // number goes to a, the second to b, and the doubled quote in 'B''s' must come out single in
    // the column name.
    SqliteCommand::withoutConversions("VALUES (vk_char(@vkp1, 4, 'B''s'), vk_decimal(@vkp2, 18, 6, 'F'))", conversions,
                                      values);
    ASSERT_EQ(conversions.size(), 2u);
    EXPECT_EQ(conversions[0].function, SqliteConversions::Conversion::Function::Char);
    EXPECT_EQ(conversions[0].a, 4);
    EXPECT_EQ(conversions[0].column, QByteArray("B's"));
    EXPECT_EQ(conversions[1].a, 18);
    EXPECT_EQ(conversions[1].b, 6);
}

// Without the translator's help: the engine's own pieces as the translator's DDL uses them.
TEST(SqliteBackend, CollationLikeAndLengthChecks)
{
    auto cnn = openSqlite();
    // The collation and the length check are written out by hand with the names VKTEXT and vklen_,
    // so that the engine's pieces are tested on their own.
    cnn->Execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, nombre VARCHAR(5) COLLATE VKTEXT "
                                "CONSTRAINT vklen_nombre CHECK (length(nombre) <= 5))"));
    // The name is five characters long but seven bytes in UTF-8, so it passes only because
    // length() counts characters.
    cnn->Execute(QStringLiteral("INSERT INTO t VALUES (1, 'Ñandú')"));
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT count(*) FROM t WHERE nombre = 'ñANDÚ  '")), QStringLiteral("1"));
    // The pattern differs from the stored name in the case of Ñ, which SQLite's built-in LIKE
    // would not fold, as it does so for ASCII letters alone. The underscore stands for the n.
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT count(*) FROM t WHERE nombre LIKE 'ña_d%'")), QStringLiteral("1"));
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT count(*) FROM t WHERE nombre LIKE 'x%'")), QStringLiteral("0"));
    // With the backslash as escape, the pattern asks for a name that ends in a real percent sign,
    // and there is none.
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT count(*) FROM t WHERE nombre LIKE '%\\%' ESCAPE '\\'")),
              QStringLiteral("0"));
    // Six characters break the check of five. The failure must reach the caller as the string
    // truncation error, with the table and the column named in its description.
    EXPECT_THROW(cnn->Execute(QStringLiteral("INSERT INTO t VALUES (2, 'seis l')")), Exception);
    const Error &e = cnn->errors()[0];
    EXPECT_EQ(e.NativeError, native::StringTruncated);
    EXPECT_TRUE(e.Description.contains(QStringLiteral("'t'")) && e.Description.contains(QStringLiteral("nombre")))
        << e.Description.toStdString();
}

// A pattern with a fixed start bounds its column by range: an index on the column serves it.
TEST(SqliteBackend, LikeWithAFixedStartUsesTheColumnsIndex)
{
    // The path is kept because a raw handle opens the same file further down to ask for the query
    // plan.
    const QString path = testsupport::freshSqliteFile();
    auto cnn = openSqlite(path);
    cnn->Execute(QStringLiteral("CREATE TABLE art (id INT PRIMARY KEY, descripcion VARCHAR(40))"));
    cnn->Execute(QStringLiteral("CREATE INDEX ix_art_descripcion ON art (descripcion)"));
    for (int i = 0; i < 50; ++i)
        cnn->Execute(QStringLiteral("INSERT INTO art VALUES (%1, 'Tornillo %1')").arg(i));
    // Eleven rows match: Tornillo 1 and Tornillo 10 to 19. The upper-case pattern shows that the
    // range on the index still ignores case.
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT COUNT(*) FROM art WHERE descripcion LIKE 'TORNILLO 1%'")),
              QStringLiteral("11"));
    // the engine's plan for the translated statement, on the same file
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    // Functions and collations belong to a single SQLite handle, so those of the Connection above
    // are not known to this one until they are registered again.
    ASSERT_EQ(SqliteFunctions::registerAll(db), SQLITE_OK);
    // Translates the condition as the backend would and returns the plan's steps, one to a line.
    // The description of a step is in column 3 of EXPLAIN QUERY PLAN. A failed prepare comes back
    // as text, so it appears in the test's message.
    auto plan = [&](const char *condition) {
        const QString sql =
            SqlTranslator(Engine::SQLite)
                .translate(QStringLiteral("SELECT id FROM art WHERE %1").arg(QString::fromUtf8(condition)))
                .front()
                .sql;
        sqlite3_stmt *stmt = nullptr;
        std::string out;
        if (sqlite3_prepare_v2(db, ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return std::string("error: ") + sqlite3_errmsg(db);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            out += reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)) + std::string("\n");
        sqlite3_finalize(stmt);
        return out;
    };
    EXPECT_NE(plan("descripcion LIKE 'torn%'").find("USING INDEX ix_art_descripcion"), std::string::npos)
        << plan("descripcion LIKE 'torn%'");
    // The counterpart: a pattern that begins with a percent sign gives no range to search, so the
    // index must be absent from the plan. It shows that the check above does not pass for just any
    // pattern.
    EXPECT_EQ(plan("descripcion LIKE '%torn%'").find("USING INDEX"), std::string::npos)
        << plan("descripcion LIKE '%torn%'");
    sqlite3_close(db);
}

// Follows dates through insert, update, refusal and a table made again, reading back the stored
// text each time.
TEST(SqliteBackend, DatesAreStoredNormalisedAndBadDatesRefused)
{
    const QString path = testsupport::freshSqliteFile();
    {
        // The inner block destroys the connection that created the table, so the next one opens a
        // file whose table it did not make itself.
        auto cnn = openSqlite(path);
        cnn->Execute(QStringLiteral("CREATE TABLE mv (id INTEGER PRIMARY KEY, fecha DATETIME)"));
    }
    auto cnn = openSqlite(path); // the triggers come back with every connection
    cnn->Execute(QStringLiteral("INSERT INTO mv VALUES (1, '01/02/21 10:30')"));
    // Joining 'x' to the column makes an expression with no declared type, so the test sees the
    // characters as stored and not a value converted as a date.
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT 'x' || fecha FROM mv")), QStringLiteral("x2021-02-01 10:30:00"));
    cnn->Execute(QStringLiteral("UPDATE mv SET fecha = '31/12/2020'"));
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT 'x' || fecha FROM mv")), QStringLiteral("x2020-12-31 00:00:00"));
    // There is no 32nd of January. The insert must fail with error 241 and name the column, and
    // the count below shows that the refused row was not kept.
    EXPECT_THROW(cnn->Execute(QStringLiteral("INSERT INTO mv VALUES (2, '32/01/2021')")), Exception);
    EXPECT_EQ(cnn->errors()[0].NativeError, 241);
    EXPECT_TRUE(cnn->errors()[0].Description.contains(QStringLiteral("fecha")));
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT count(*) FROM mv")), QStringLiteral("1"));
    // a table made later gets its triggers too; dropping and making it again works
    cnn->Execute(QStringLiteral("DROP TABLE mv"));
    // The table returns under its old name with another date column, so the triggers must fit the
    // new definition; anything still written for fecha would not.
    cnn->Execute(QStringLiteral("CREATE TABLE mv (id INTEGER PRIMARY KEY, otra DATE)"));
    cnn->Execute(QStringLiteral("INSERT INTO mv VALUES (1, '05/06/22')"));
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT 'x' || otra FROM mv")), QStringLiteral("x2022-06-05 00:00:00"));
}

// Stored dates are compared with literals in other forms, so the result depends on reading both
// sides as dates.
TEST(SqliteBackend, DateCollationComparesByValue)
{
    auto cnn = openSqlite();
    cnn->Execute(QStringLiteral("CREATE TABLE f (id INTEGER PRIMARY KEY, fecha DATETIME)"));
    cnn->Execute(QStringLiteral("INSERT INTO f VALUES (1, '31/12/2020');INSERT INTO f VALUES (2, '01/02/21 10:30')"));
    // Only the second row is on or after the first of February 2021. Compared as plain text,
    // '01/02/2021' sorts before both stored values, which begin with 2, and the count would be 2.
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT count(*) FROM f WHERE fecha COLLATE VKDATE >= '01/02/2021'")),
              QStringLiteral("1"));
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT id FROM f WHERE fecha COLLATE VKDATE = '01/02/2021 10:30'")),
              QStringLiteral("2"));
    // any two forms, not only the stored one
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT '01/02/2021' COLLATE VKDATE > '31/12/20 23:59'")), QStringLiteral("1"));
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT '2021-02-01' COLLATE VKDATE = '01/02/21'")), QStringLiteral("1"));
}

// A write through a view is made by its INSTEAD OF triggers: the rows they change count, as
// SQL Server counts a write through a view, and a write that matches nothing counts none.
TEST(SqliteBackend, WritesThroughAViewCountTheRowsItsTriggersChange)
{
    auto cnn = openSqlite();
    cnn->Execute(QStringLiteral("CREATE TABLE t (k VARCHAR(4) PRIMARY KEY, v INT)"));
    cnn->Execute(QStringLiteral("CREATE VIEW vt AS SELECT k, v FROM t"));
    cnn->Execute(QStringLiteral("CREATE TRIGGER vt_i INSTEAD OF INSERT ON vt BEGIN "
                                "INSERT INTO t (k, v) VALUES (NEW.k, NEW.v); END"));
    cnn->Execute(QStringLiteral("CREATE TRIGGER vt_u INSTEAD OF UPDATE ON vt BEGIN "
                                "UPDATE t SET v = NEW.v WHERE k = OLD.k; END"));
    // Starts at a value no statement reports, so a call that leaves it unset is noticed.
    long affected = -1;
    // SQLite's own change count leaves out rows written by INSTEAD OF triggers, so the 1 expected
    // here has to come from counting the trigger's work.
    cnn->Execute(QStringLiteral("INSERT INTO vt (k, v) VALUES ('a', 1)"), &affected);
    EXPECT_EQ(affected, 1);
    cnn->Execute(QStringLiteral("INSERT INTO vt (k, v) VALUES ('b', 2)"), &affected);
    // The key is written as 'A' but stored as 'a': the view must compare with the column's rule
    // that ignores case, or no row would be found.
    cnn->Execute(QStringLiteral("UPDATE vt SET v = 5 WHERE k = 'A'"), &affected);
    EXPECT_EQ(affected, 1);
    cnn->Execute(QStringLiteral("UPDATE vt SET v = 6"), &affected);
    EXPECT_EQ(affected, 2);
    // With no matching row the trigger does not fire, and the count must be 0 and not the 2 left
    // from the statement before.
    cnn->Execute(QStringLiteral("UPDATE vt SET v = 7 WHERE k = 'zz'"), &affected);
    EXPECT_EQ(affected, 0);
    // A direct write to the table after the writes through the view must count its own row and
    // nothing from the triggers.
    cnn->Execute(QStringLiteral("UPDATE t SET v = 8 WHERE k = 'a'"), &affected);
    EXPECT_EQ(affected, 1);
}

// The same SELECT text runs before and after the table changes, so a remembered statement with its
// old column list would be caught.
TEST(SqliteBackend, CachedStatementsSeeSchemaChanges)
{
    auto cnn = openSqlite();
    cnn->Execute(QStringLiteral("CREATE TABLE c (a INT)"));
    cnn->Execute(QStringLiteral("INSERT INTO c VALUES (1)"));
    EXPECT_EQ(cnn->Execute(QStringLiteral("SELECT * FROM c"))->fields().Count(), 1);
    cnn->Execute(QStringLiteral("ALTER TABLE c ADD b VARCHAR(7)"));
    auto rs = cnn->Execute(QStringLiteral("SELECT * FROM c"));
    // The count must hold before field(1) is read. The type and the size 7 come from the
    // VARCHAR(7) of the ALTER TABLE, so the new column's description has to be fresh too.
    ASSERT_EQ(rs->fields().Count(), 2);
    EXPECT_EQ(rs->field(1).Type(), adVarChar);
    EXPECT_EQ(rs->field(1).DefinedSize(), 7);
}

// The statement has to be interrupted while it runs, since it gives its single row only after
// counting everything.
TEST(SqliteBackend, CommandTimeoutStopsALongStatement)
{
    auto cnn = openSqlite();
    cnn->Execute(QStringLiteral("CREATE TABLE n (i INT)"));
    // Ten rows joined with themselves ten times, with no condition, make the 10^10 combinations.
    for (int i = 0; i < 10; ++i)
        cnn->Execute(QStringLiteral("INSERT INTO n VALUES (%1)").arg(i));
    cnn->setCommandTimeout(1); // 10^10 rows would take hours
    QElapsedTimer clock;
    clock.start();
    try {
        cnn->Execute(QStringLiteral("SELECT count(*) FROM n a, n b, n c, n d, n e, n f, n g, n h, n i, n j"));
        FAIL() << "an endless statement returned";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Number(), errnum::Timeout) << e.Description().toStdString();
    }
    // Five seconds leaves room for a slow machine around the one-second timeout, while still
    // proving that the statement was cut short.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(text(*cnn, QStringLiteral("SELECT 2")), QStringLiteral("2")) << "the connection is still usable";
}

// Opens the connection directly, without the helper, because the connection string itself is under
// test.
TEST(SqliteBackend, KeysAndBlanksOfTheConnectionString)
{
    const QString path = testsupport::freshSqliteFile();
    Connection cnn;
    // Keys come in mixed case with blanks around names, values and separators; the open succeeds
    // only if those are trimmed and case is ignored.
    cnn.Open(QStringLiteral(" provider = sqlite ; DATA SOURCE = %1 ; mode = create ").arg(path));
    EXPECT_EQ(cnn.State(), adStateOpen);
    EXPECT_FALSE(cnn.DefaultDatabase().isEmpty());
    // The database name and the isolation level below are checked by reading back what was set.
    cnn.setDefaultDatabase(QStringLiteral("VK_PRUEBA"));
    EXPECT_EQ(cnn.DefaultDatabase(), QStringLiteral("VK_PRUEBA"));
    cnn.setIsolationLevel(adXactReadUncommitted);
    EXPECT_EQ(cnn.IsolationLevel(), adXactReadUncommitted);
}

} // namespace
