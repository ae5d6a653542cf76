// The article, price and account tables and the views over them, as the suite's scripts make
// them on each engine: every column of a table is in each of its views, in the table's order
// (the accounts' lookup views leave out RECEPCION and TRANSMISION), and every column a write
// through a view gives reaches the table.

#include "tests/core/QtPrint.h"
#include "tests/support/SuiteDatabase.h"

#include "platform/ado/Recordset.h"

#include <QDate>
#include <QStringList>

#include <cmath>

namespace {

// Both tests read column lists from a live query rather than from a list kept here, so a column
// added to a table is covered without touching the tests.
class ViewColumns : public testsupport::SuiteDatabaseTest {
protected:
    // The columns of a query's result, upper case (PostgreSQL reports them in lower case).
    QStringList columns(const QString &from)
    {
        // The condition that is never true brings back no rows: only the shape of the result is
        // wanted.
        auto rs = cnn().Execute(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(from));
        const ado::Fields fields = rs->fields();
        QStringList names;
        for (int i = 0; i < fields.Count(); ++i)
            names << fields.Item(i).Name().toUpper();
        return names;
    }
};

// The table's columns with RECEPCION and TRANSMISION last, as the package and the views
// show them.
QStringList closedLast(QStringList names)
{
    // Each name found is taken out and put back at the end, so the order of this list sets the
    // final order: A, RECEPCION, B, TRANSMISION becomes A, B, RECEPCION, TRANSMISION. A table
    // without one of them does not gain it.
    for (const QString &closing : {QStringLiteral("RECEPCION"), QStringLiteral("TRANSMISION")}) {
        if (names.removeAll(closing) == 1)
            names << closing;
    }
    return names;
}

TEST_P(ViewColumns, EveryViewShowsEveryColumnOfItsTable)
{
    struct Case {
        const char *view;
        const char *table;
        QStringList own;     // the view's columns that are not the table's
        bool closing = true; // RECEPCION and TRANSMISION shown
    };
    const Case cases[] = {
        {"V_MA_ARTICULOS", "MA_ARTICULOS", {}},
        {"VT_MA_ARTICULOS", "MA_ARTICULOS", {}},
        {"V_MA_PRECIOS", "MA_PRECIOS", {QStringLiteral("TIPOLISTA")}},
        {"V_MA_PRECIOSCAB", "MA_PRECIOSCAB", {QStringLiteral("NOMBRE")}},
        {"VT_PROVEEDORES", "MA_CUENTAS", {QStringLiteral("DADA_DE_BAJA")}, false},
        {"VT_CLIENTES", "MA_CUENTAS", {QStringLiteral("CONTACTO"), QStringLiteral("DADA_DE_BAJA")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.view);
        QStringList shown = columns(QString::fromLatin1(c.view));
        // A view's own column must appear exactly once; taking it out leaves only what has to
        // match the table.
        for (const QString &own : c.own)
            EXPECT_EQ(shown.removeAll(own), 1) << own.toStdString();
        // Only the table's list is reordered. The view's stays as the engine gives it, so a view
        // with the closing columns elsewhere fails.
        QStringList expected = closedLast(columns(QString::fromLatin1(c.table)));
        if (!c.closing)
            expected.removeIf([](const QString &name) { return name == u"RECEPCION" || name == u"TRANSMISION"; });
        // List equality covers order as well as names: a missing, extra or moved column fails.
        EXPECT_EQ(shown, expected);
    }
}

// One value per column, different in each round and from the column's default, with what
// the table must hold afterwards.
struct Value {
    // The value as SQL text, quotes included for dates and strings; holds() also reads the leading
    // quote to tell strings from numbers.
    QString literal;
    ado::DataType type;
    QString text;
    double number = 0;
    // Valid only for date columns, which is how holds() recognises them.
    QDate date;
};

// The column's position goes into the value, so that neighbouring columns swapped by a view show
// up, and the round goes in so that an update is told from the insert before it.
Value valueFor(const ado::Field &field, int column, int round)
{
    Value v{{}, field.Type(), {}, 0, {}};
    switch (field.Type()) {
    case ado::adBoolean:
        v.number = round == 1 ? 1 : 0;
        v.literal = QString::number(v.number);
        break;
    case ado::adSmallInt:
    case ado::adInteger:
    case ado::adTinyInt:
    case ado::adBigInt:
        // Column 7 gets 107 in round 1 and 207 in round 2.
        v.number = round * 100 + column;
        v.literal = QString::number(v.number);
        break;
    case ado::adSingle:
    case ado::adDouble:
    case ado::adCurrency:
    case ado::adDecimal:
    case ado::adNumeric:
        // The quarter shows a lost fraction and is exact in binary: column 7 gets 107.25, then
        // 207.25.
        v.number = round * 100 + column + 0.25;
        v.literal = QString::number(v.number);
        break;
    case ado::adDate:
    case ado::adDBDate:
    case ado::adDBTimeStamp:
        // The month comes from the column and the day from the round: column 14 gets 1 March, then
        // 2 March.
        v.date = QDate(2024, 1 + column % 12, round);
        v.literal = QLatin1Char('\'') + v.date.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char('\'');
        break;
    default: {
        // A column that reports no size is given at most ten characters.
        const long size = field.DefinedSize() > 0 ? field.DefinedSize() : 10;
        // One-character columns take a letter, column 3 giving E and then F; longer ones take text
        // such as 12r1, cut to fit the column.
        v.text = size == 1 ? QString(QChar(u'A' + (column + round) % 26))
                           : QStringLiteral("%1r%2").arg(column).arg(round).left(int(size));
        v.literal = QLatin1Char('\'') + v.text + QLatin1Char('\'');
    }
    }
    return v;
}

bool holds(const platform::Variant &stored, const Value &v)
{
    // No value given is null, so a null means the write did not arrive.
    if (stored.isNull())
        return false;
    // Dates go before the quote test below: their literal is quoted too, but their text is empty.
    if (v.date.isValid())
        return stored.toDateTime().date() == v.date;
    // Trimmed because fixed-length character columns come back padded with spaces.
    if (v.literal.startsWith(QLatin1Char('\'')))
        return stored.toString().trimmed() == v.text;
    // Compared as truth values, since a stored true need not read back as the number 1.
    if (v.type == ado::adBoolean)
        return stored.toBool() == (v.number != 0);
    return std::abs(stored.toDouble() - v.number) < 1e-6;
}

TEST_P(ViewColumns, EveryColumnWrittenThroughAViewReachesItsTable)
{
    struct Case {
        const char *view;
        const char *table;
        QStringList key;   // given the same in both rounds
        QStringList fixed; // numbered by the engine
    };
    const Case cases[] = {
        {"V_MA_ARTICULOS", "MA_ARTICULOS", {QStringLiteral("IDARTICULO")}, {QStringLiteral("ID")}},
        {"V_MA_PRECIOS", "MA_PRECIOS", {QStringLiteral("IDLISTA"), QStringLiteral("IDARTICULO")}, {}},
        {"V_MA_PRECIOSCAB", "MA_PRECIOSCAB", {QStringLiteral("IDLISTA")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.view);
        const QString view = QString::fromLatin1(c.view);
        const QString table = QString::fromLatin1(c.table);
        // The columns come from the table, not the view, so one that the view lacks is still named
        // in the statements.
        auto shape = cnn().Execute(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
        const ado::Fields fields = shape->fields();
        // Built in round 1 and used again in round 2, which finds the same row because the key
        // values do not change.
        QString where;
        // Round 1 inserts and round 2 updates with other values; a column the update misses still
        // holds its round 1 value.
        for (int round = 1; round <= 2; ++round) {
            QStringList names;
            QList<Value> values;
            for (int i = 0; i < fields.Count(); ++i) {
                const QString name = fields.Item(i).Name().toUpper();
                if (c.fixed.contains(name))
                    continue;
                names << name;
                values << valueFor(fields.Item(i), i, c.key.contains(name) ? 1 : round);
            }
            QStringList literals;
            for (const Value &v : values)
                literals << v.literal;
            if (round == 1) {
                QStringList keys;
                // names and literals run in parallel, so a key's position in one finds its value
                // in the other. Keys must be written in upper case, as names are.
                for (const QString &k : c.key)
                    keys << k + QStringLiteral(" = ") + literals[names.indexOf(k)];
                where = keys.join(QStringLiteral(" AND "));
                exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(view, names.join(QStringLiteral(", ")), literals.join(QStringLiteral(", "))));
            } else {
                QStringList sets;
                for (qsizetype i = 0; i < names.size(); ++i) {
                    if (!c.key.contains(names[i]))
                        sets << names[i] + QStringLiteral(" = ") + literals[i];
                }
                exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(view, sets.join(QStringLiteral(", ")), where));
            }
            // Read from the table itself: reading through the view would not show where the value
            // was stored.
            auto rs = cnn().Execute(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(table, where));
            ASSERT_FALSE(rs->EOF()) << round;
            for (qsizetype i = 0; i < names.size(); ++i)
                EXPECT_TRUE(holds(rs->fields().Item(names[i]).Value(), values[i]))
                    << names[i].toStdString() << " round " << round << ": "
                    << rs->fields().Item(names[i]).Value().toString().toStdString();
        }
    }
}

IMAESTROS_DATABASE_TESTS(ViewColumns);

} // namespace
