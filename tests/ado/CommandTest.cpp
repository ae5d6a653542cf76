/*
 * Runs parameterized commands against a live database and checks what arrives, what comes back and
 * what is raised. A test recreates its table, builds a Command on the fixture's connection, binds
 * its parameters by position to the "?" markers, executes, and then reads the result through a
 * Recordset or a literal COUNT. Most tests go on using one Command after changing its values or
 * its text, so the order of the statements matters: a later run relies on the rows, parameters and
 * connection state that the earlier ones left.
 */
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace ado;
using platform::Variant;
using testsupport::DatabaseTest;

namespace {

class CommandTest : public DatabaseTest {
protected:
    // A command on cnn() with one input parameter per value.
    std::unique_ptr<Command> command(const QString &text, const std::vector<std::pair<DataTypeEnum, Variant>> &values)
    {
        // The values bind by position: the first pair goes to the first "?" of the text, and so
        // on. The names p1, p2... do not appear in the SQL. Size 0 is passed for each type, so no
        // test using this helper states a length.
        auto cmd = std::make_unique<Command>();
        cmd->setActiveConnection(&cnn());
        cmd->setCommandText(text);
        int n = 0;
        for (const auto &[type, value] : values)
            cmd->Parameters().Append(
                cmd->CreateParameter(QStringLiteral("p%1").arg(++n), type, adParamInput, 0, value));
        return cmd;
    }
    // Counts with a literal statement straight on the connection, so the check does not depend on
    // the parameter binding under test. The condition is pasted in as SQL and the table is fixed
    // to T_CMD; "1 = 1" counts the whole table.
    qint64 count(const QString &condition)
    {
        return cnn()
            .Execute(QStringLiteral("SELECT COUNT(*) FROM T_CMD WHERE ") + condition)
            ->field(0)
            .Value()
            .toInt64();
    }
};

// Every kind of value written through a parameter reads back as it was bound.
TEST_P(CommandTest, ValuesRoundTripThroughParameters)
{
    recreateTable(QStringLiteral("T_CMD"),
                  QStringLiteral("ID INT PRIMARY KEY, TXT VARCHAR(20), LARGO TEXT, N INT, B BIGINT, P MONEY, "
                                 "F FLOAT, D DECIMAL(18,4), ACTIVO BIT, ALTA DATETIME, IMG IMAGE"));
    const QString longText = QString(QStringLiteral("ñandú ")).repeated(3000); // beyond any short-text buffer
    // The literal is split because "\xffabc" would be read as one long hexadecimal escape. The
    // explicit length 6 is needed because the first byte is zero and would otherwise end the data
    // at once.
    const QByteArray bytes("\x00\x01\xff"
                           "abc",
                           6);
    const QDateTime when(QDate(2020, 12, 31), QTime(23, 59, 58));
    // The values are chosen to expose a lossy path: 9007199254740993 is 2^53 + 1, which a double
    // cannot hold; 1234.5678 uses the four decimals of MONEY; the text carries a quote, a comment
    // mark and a "?" that must stay plain characters.
    auto insert = command(QStringLiteral("INSERT INTO T_CMD (ID, TXT, LARGO, N, B, P, F, D, ACTIVO, ALTA, IMG) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          {{adInteger, 1},
                           {adVarChar, QStringLiteral("O'Brien -- ?")},
                           {adLongVarChar, longText},
                           {adInteger, -7},
                           {adBigInt, 9007199254740993LL},
                           {adCurrency, 1234.5678},
                           {adDouble, 0.25},
                           {adNumeric, 12.5},
                           {adBoolean, true},
                           {adDBTimeStamp, when},
                           {adLongVarBinary, bytes}});
    long affected = 0;
    insert->Execute(&affected);
    EXPECT_EQ(affected, 1);
    // the same command again, every value Null
    insert->Parameters()[0].setValue(2);
    // Starts at 1 because parameter 0 is the primary key, which cannot be Null. The parameters
    // keep the types they were created with, so a Null is sent once as each of them, picture and
    // long text included.
    for (int i = 1; i < insert->Parameters().Count(); ++i)
        insert->Parameters()[i].setValue(Variant::null());
    insert->Execute(&affected);
    EXPECT_EQ(affected, 1);

    auto rs = cnn().Execute(QStringLiteral("SELECT * FROM T_CMD ORDER BY ID"));
    EXPECT_EQ(rs->value(QStringLiteral("TXT")).toString(), QStringLiteral("O'Brien -- ?"));
    EXPECT_EQ(rs->value(QStringLiteral("LARGO")).toString(), longText);
    EXPECT_EQ(rs->value(QStringLiteral("N")).toInt64(), -7);
    EXPECT_EQ(rs->value(QStringLiteral("B")).toInt64(), 9007199254740993LL);
    EXPECT_DOUBLE_EQ(rs->value(QStringLiteral("P")).toDouble(), 1234.5678);
    EXPECT_DOUBLE_EQ(rs->value(QStringLiteral("F")).toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(rs->value(QStringLiteral("D")).toDouble(), 12.5);
    EXPECT_TRUE(rs->value(QStringLiteral("ACTIVO")).toBool());
    EXPECT_EQ(rs->value(QStringLiteral("ALTA")).toDateTime(), when);
    EXPECT_EQ(rs->value(QStringLiteral("IMG")).toBytes(), bytes);
    // ORDER BY ID makes the second row the one with the Nulls, so the recordset moves on exactly
    // once.
    rs->MoveNext();
    for (const char *name : {"TXT", "LARGO", "N", "B", "P", "F", "D", "ACTIVO", "ALTA", "IMG"})
        EXPECT_TRUE(rs->value(QString::fromLatin1(name)).isNull()) << name;
}

// Values typed by parameterTypeOf, as the reception and the sending bind them: text beyond the
// client's code page, a picture beyond a short binary's size and Nulls of each kind arrive whole.
TEST_P(CommandTest, ValuesTypedFromThemselvesArriveWhole)
{
    const struct {
        Variant value;
        DataTypeEnum type;
    } kinds[] = {{Variant(true), adBoolean},
                 {Variant(qint64(7)), adBigInt},
                 {Variant(0.5), adDouble},
                 {Variant(QDateTime(QDate(2024, 2, 29), QTime(1, 2, 3))), adDBTimeStamp},
                 {Variant(QByteArray("x")), adLongVarBinary},
                 {Variant(QStringLiteral("a")), adVarWChar},
                 {Variant::null(), adVarWChar},
                 {Variant(), adVarWChar}};
    // A Null and an empty Variant carry no type of their own, and both are expected to come out as
    // adVarWChar.
    for (const auto &k : kinds)
        EXPECT_EQ(parameterTypeOf(k.value), k.type) << k.value.toString().toStdString();

    recreateTable(QStringLiteral("T_TIPOS"),
                  QStringLiteral("ID INT PRIMARY KEY, TXT VARCHAR(40), LARGO TEXT, IMG IMAGE"));
    const QString text = QStringLiteral("Ñandú € ő 日本");
    const QString longText = QString(QStringLiteral("€ñ")).repeated(6000);
    // Since 7 and 256 share no factor, i * 7 cut to one byte runs through all 256 values before
    // repeating: 0, 7, ... 252, then 3. Zero bytes therefore recur inside the picture, and a copy
    // that stopped at one would be noticed.
    QByteArray picture(20000, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7);
    const std::vector<std::vector<Variant>> rows = {
        {Variant(1), Variant(text), Variant(longText), Variant(picture)},
        {Variant(2), Variant::null(), Variant::null(), Variant::null()},
    };
    Command insert;
    insert.setActiveConnection(&cnn());
    insert.setCommandText(QStringLiteral("INSERT INTO T_TIPOS (ID, TXT, LARGO, IMG) VALUES (?, ?, ?, ?)"));
    for (const auto &row : rows) {
        // The parameters are rebuilt for each row because their types come from the values: IMG is
        // adLongVarBinary in the first row and adVarWChar for the Null in the second. Without
        // emptying the list, the second run would have eight parameters for four markers. Deleting
        // index 0 works until the end because the rest move down.
        while (insert.Parameters().Count() > 0)
            insert.Parameters().Delete(0);
        for (size_t i = 0; i < row.size(); ++i)
            insert.Parameters().Append(
                insert.CreateParameter(QStringLiteral("p%1").arg(i), parameterTypeOf(row[i]), adParamInput, 0, row[i]));
        insert.Execute();
    }
    auto rs = cnn().Execute(QStringLiteral("SELECT TXT, LARGO, IMG FROM T_TIPOS ORDER BY ID"));
    EXPECT_EQ(rs->value(QStringLiteral("TXT")).toString(), text);
    EXPECT_EQ(rs->value(QStringLiteral("LARGO")).toString(), longText);
    EXPECT_EQ(rs->value(QStringLiteral("IMG")).toBytes(), picture);
    rs->MoveNext();
    for (const char *name : {"TXT", "LARGO", "IMG"})
        EXPECT_TRUE(rs->value(QString::fromLatin1(name)).isNull()) << name;
}

// Prepared once, the command runs again with each new set of values; a SELECT returns rows.
TEST_P(CommandTest, RunsAgainWithNewValues)
{
    recreateTable(QStringLiteral("T_CMD"), QStringLiteral("ID INT PRIMARY KEY, NOMBRE VARCHAR(20)"));
    // The empty values only fix the number and types of the parameters; the loop sets both before
    // each run.
    auto insert = command(QStringLiteral("INSERT INTO T_CMD (ID, NOMBRE) VALUES (?, ?)"),
                          {{adInteger, Variant()}, {adVarChar, Variant()}});
    for (int id = 1; id <= 5; ++id) {
        insert->Parameters()[0].setValue(id);
        insert->Parameters()[1].setValue(QStringLiteral("n%1").arg(id));
        insert->Execute();
    }
    // The order follows the markers in the text, so the new name comes first and the ID limit
    // second. Of the IDs 1 to 5, only 4 and 5 are above 3, hence two affected rows.
    auto update = command(QStringLiteral("UPDATE T_CMD SET NOMBRE = ? WHERE ID > ?"),
                          {{adVarChar, QStringLiteral("grande")}, {adInteger, 3}});
    long affected = 0;
    update->Execute(&affected);
    EXPECT_EQ(affected, 2);
    // The rows hold "grande" and the bound value is "GRANDE", so finding them also shows that
    // bound text ignores case.
    auto select = command(QStringLiteral("SELECT ID FROM T_CMD WHERE NOMBRE = ? ORDER BY ID"),
                          {{adVarChar, QStringLiteral("GRANDE")}});
    auto rs = select->Execute();
    ASSERT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->field(0).Value().toInt64(), 4);
    select->Parameters()[0].setValue(QStringLiteral("n2"));
    rs = select->Execute();
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->field(0).Value().toInt64(), 2);
    // Pasted into the statement, this text would make the condition true for each row; bound, it
    // is just a name that no row has.
    select->Parameters()[0].setValue(QStringLiteral("x' OR '1'='1"));
    EXPECT_EQ(select->Execute()->RecordCount(), 0) << "a value never becomes SQL";
}

// The translation may move a marker (the condition of IF NOT EXISTS goes last); its value goes with it.
TEST_P(CommandTest, MarkersKeepTheirValuesThroughTranslation)
{
    recreateTable(QStringLiteral("T_CMD"), QStringLiteral("ID INT PRIMARY KEY, NOMBRE VARCHAR(20)"));
    // Parameter 0 belongs to the condition, 1 and 2 to the INSERT. The second run changes only
    // parameter 2, so if the condition still gets ID 1 it finds the row and "otro" is not written.
    auto guarded = command(QStringLiteral("IF NOT EXISTS (SELECT * FROM T_CMD WHERE ID = ?) "
                                          "INSERT INTO T_CMD (ID, NOMBRE) VALUES (?, ?)"),
                           {{adInteger, 1}, {adInteger, 1}, {adVarChar, QStringLiteral("uno")}});
    guarded->Execute();
    guarded->Parameters()[2].setValue(QStringLiteral("otro"));
    guarded->Execute(); // the row is there: nothing happens
    EXPECT_EQ(count(QStringLiteral("NOMBRE = 'uno'")), 1);
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 1);
    // The quoted '?' is a literal, so the statement has a single marker and takes a single
    // parameter.
    auto top = command(QStringLiteral("SELECT TOP 1 NOMBRE FROM T_CMD with(nolock) WHERE ID = ? AND NOMBRE <> '?'"),
                       {{adInteger, 1}});
    EXPECT_EQ(top->Execute()->field(0).Value().toString(), QStringLiteral("uno"));
}

// Failures fill the connection's Errors with the same numbers as the literal statement.
TEST_P(CommandTest, FailuresReportLikeLiteralStatements)
{
    recreateTable(QStringLiteral("T_CMD"), QStringLiteral("ID INT PRIMARY KEY, NOMBRE VARCHAR(5) NOT NULL"));
    auto insert = command(QStringLiteral("INSERT INTO T_CMD (ID, NOMBRE) VALUES (?, ?)"),
                          {{adInteger, 1}, {adVarChar, QStringLiteral("uno")}});
    insert->Execute();
    // One failing row and the two numbers expected for it: number is compared with the exception,
    // native with the first entry of the connection's Errors.
    struct Case {
        const char *name;
        Variant id, nombre;
        long number, native;
    };
    // The first case collides with the ID 1 inserted above. The last has six characters for
    // VARCHAR(5), and the sixth is a letter, not a blank. None of the three may leave a row
    // behind, because the final count expects only IDs 1 and 4.
    const Case cases[] = {
        {"duplicate key", 1, QStringLiteral("dos"), errnum::IntegrityViolation, native::DuplicateKey},
        {"null", 2, Variant::null(), errnum::IntegrityViolation, native::NullNotAllowed},
        {"too long", 3, QStringLiteral("seis l"), errnum::CommandFailed, native::StringTruncated},
    };
    for (const Case &c : cases) {
        insert->Parameters()[0].setValue(c.id);
        insert->Parameters()[1].setValue(c.nombre);
        try {
            insert->Execute();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Number(), c.number) << c.name;
            // Stops the test when the list is empty, because the next line reads its first entry.
            ASSERT_GE(cnn().errors().Count(), 1) << c.name;
            EXPECT_EQ(cnn().errors()[0].NativeError, c.native) << c.name;
        }
    }
    // the command still works afterwards, and so does the connection
    insert->Parameters()[0].setValue(4);
    insert->Parameters()[1].setValue(QStringLiteral("bien"));
    insert->Execute();
    // A successful run must leave no errors from the failed cases. This is checked before count(),
    // which runs a statement of its own on the same connection.
    EXPECT_EQ(cnn().errors().Count(), 0);
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 2);
}

// Too few and too many parameters must both raise ParameterMissing. The texts have two, one and
// one real markers against one, two and no parameters; in the last, the "?" in the comment does
// not count but the one after the line break does.
TEST_P(CommandTest, ParametersMustMatchTheMarkers)
{
    recreateTable(QStringLiteral("T_CMD"), QStringLiteral("ID INT PRIMARY KEY, NOMBRE VARCHAR(20)"));
    struct Case {
        const char *text;
        int parameters;
    };
    const Case cases[] = {
        {"INSERT INTO T_CMD (ID, NOMBRE) VALUES (?, ?)", 1},
        {"INSERT INTO T_CMD (ID, NOMBRE) VALUES (?, '?')", 2}, // a "?" in a literal is no marker
        {"SELECT * FROM T_CMD -- ?\nWHERE ID = ?", 0},
    };
    for (const Case &c : cases) {
        std::vector<std::pair<DataTypeEnum, Variant>> values(size_t(c.parameters), {adInteger, Variant(1)});
        auto cmd = command(QString::fromLatin1(c.text), values);
        try {
            cmd->Execute();
            ADD_FAILURE() << c.text << ": ran";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Number(), errnum::ParameterMissing) << c.text;
            // Exactly one error each time, so the entries of one case must not pile up on those of
            // the case before.
            EXPECT_EQ(cnn().errors().Count(), 1) << c.text;
        }
    }
    auto output = command(QStringLiteral("SELECT ? AS X"), {{adInteger, 1}});
    // The number of parameters matches here, so the output direction is the only reason left to
    // raise.
    output->Parameters()[0].setDirection(adParamOutput);
    EXPECT_THROW(output->Execute(), Exception);
}

// A command outlives a closed connection: it raises while closed and prepares anew once reopened.
TEST_P(CommandTest, FollowsItsConnectionThroughCloseAndOpen)
{
    recreateTable(QStringLiteral("T_CMD"), QStringLiteral("ID INT PRIMARY KEY, NOMBRE VARCHAR(20)"));
    auto insert = command(QStringLiteral("INSERT INTO T_CMD (ID, NOMBRE) VALUES (?, 'x')"), {{adInteger, 1}});
    insert->Execute();
    cnn().Close();
    try {
        // The value is set while the connection is closed and must survive: the run after
        // reopening inserts ID 2 without setting it again, which makes two rows.
        insert->Parameters()[0].setValue(2);
        insert->Execute();
        ADD_FAILURE() << "ran on a closed connection";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Number(), errnum::ConnectionClosed);
    }
    cnn().Open(connectionString());
    insert->Execute();
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 2);
    // a definition between two runs: the command sees the new column
    cnn().Execute(QStringLiteral("ALTER TABLE T_CMD ADD EXTRA INT"));
    // A new text keeps the parameters already appended, so only the value has to change. The
    // command has to be usable with the altered table without being created again.
    insert->setCommandText(QStringLiteral("INSERT INTO T_CMD (ID, NOMBRE, EXTRA) VALUES (?, 'y', 5)"));
    insert->Parameters()[0].setValue(3);
    insert->Execute();
    EXPECT_EQ(count(QStringLiteral("EXTRA = 5")), 1);
    // This command was never given a connection.
    Command orphan;
    EXPECT_THROW(orphan.Execute(), Exception);
}

// Transaction words in a command text act on the connection's transaction.
TEST_P(CommandTest, TransactionWordsInTheText)
{
    recreateTable(QStringLiteral("T_CMD"), QStringLiteral("ID INT PRIMARY KEY, NOMBRE VARCHAR(20)"));
    auto batch = command(QStringLiteral("BEGIN TRANSACTION\nINSERT INTO T_CMD (ID, NOMBRE) VALUES (?, ?)\n"
                                        "ROLLBACK TRANSACTION"),
                         {{adInteger, 1}, {adVarChar, QStringLiteral("uno")}});
    batch->Execute();
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 0);
    // The same parameters serve the new text. ID 1 can be inserted again only because the first
    // batch was rolled back; had that row stayed, this run would hit the primary key.
    batch->setCommandText(QStringLiteral("BEGIN TRANSACTION; INSERT INTO T_CMD (ID, NOMBRE) VALUES (?, ?); "
                                         "COMMIT TRANSACTION"));
    batch->Execute();
    EXPECT_EQ(count(QStringLiteral("1 = 1")), 1);
}

IMAESTROS_DATABASE_TESTS(CommandTest);

} // namespace
