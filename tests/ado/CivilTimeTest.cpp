// Dates and times are civil values: an hour the machine's zone skipped or repeated is written,
// read back and shown as it was given, on every engine, whatever the zone.
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace ado;
using platform::Variant;

namespace {

struct ZoneCase {
    const char *zone;
    QDate date;
    QTime time;
    const char *shown; // as Variant::toString() shows it
};

// Skipped: the clock went from 23:59:59 (or 01:59:59) straight to the next hour.
// Repeated: the hour struck twice.
const ZoneCase kZoneCases[] = {
    {"America/Argentina/Buenos_Aires", QDate(2007, 12, 30), QTime(0, 0), "30/12/2007"},
    {"America/Argentina/Buenos_Aires", QDate(2008, 10, 19), QTime(0, 30), "19/10/2008 00:30:00"},
    {"America/Argentina/Buenos_Aires", QDate(2008, 3, 15), QTime(23, 30, 15), "15/03/2008 23:30:15"},
    {"Europe/Madrid", QDate(2021, 3, 28), QTime(2, 30), "28/03/2021 02:30:00"},
    {"Europe/Madrid", QDate(2021, 10, 31), QTime(2, 30, 45), "31/10/2021 02:30:45"},
    {"America/Sao_Paulo", QDate(2018, 11, 4), QTime(0, 0), "04/11/2018"},
    {"America/Sao_Paulo", QDate(2019, 2, 16), QTime(23, 15), "16/02/2019 23:15:00"},
};

void setZone(const char *zone)
{
    if (zone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
}

class CivilTimeTest : public testsupport::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        recreateTable(QStringLiteral("T_FECHA"),
                      QStringLiteral("ID INT PRIMARY KEY, F DATETIME, S SMALLDATETIME, "
                                     "D DATE"));
    }
    void TearDown() override
    {
        setZone(nullptr);
        DatabaseTest::TearDown();
    }
    void insertBound(int id, const Variant &value)
    {
        Command insert;
        insert.setActiveConnection(&cnn());
        insert.setCommandText(QStringLiteral("INSERT INTO T_FECHA (ID, F, S, D) VALUES (?, ?, ?, ?)"));
        insert.Parameters().Append(insert.CreateParameter(QStringLiteral("id"), adInteger, adParamInput, 0, id));
        for (const char *name : {"f", "s", "d"})
            insert.Parameters().Append(
                insert.CreateParameter(QString::fromLatin1(name), adDBTimeStamp, adParamInput, 0, value));
        insert.Execute();
    }
};

// Written as a literal, bound as a civil date, bound as a date of the local clock (a caller's
// QDateTime, which has no valid moment in a gap): each reads back as given, in its zone.
TEST_P(CivilTimeTest, AnHourTheZoneSkippedOrRepeatedReadsBackAsWritten)
{
    int id = 0;
    for (const ZoneCase &c : kZoneCases) {
        setZone(c.zone);
        const std::string what = std::string(c.zone) + " " + c.shown;
        const QString literal =
            c.date.toString(QStringLiteral("dd/MM/yyyy ")) + c.time.toString(QStringLiteral("HH:mm:ss"));
        const int first = id + 1;
        cnn().Execute(
            QStringLiteral("INSERT INTO T_FECHA (ID, F, S, D) VALUES (%1, '%2', '%2', '%2')").arg(++id).arg(literal));
        insertBound(++id, Variant(platform::civilDateTime(c.date, c.time)));
        insertBound(++id, Variant(QDateTime(c.date, c.time)));
        auto rs = cnn().Execute(QStringLiteral("SELECT F, S, D FROM T_FECHA WHERE ID >= %1 ORDER BY ID").arg(first));
        for (const char *how : {"literal", "bound civil", "bound local"}) {
            ASSERT_FALSE(rs->EOF()) << what << " " << how;
            const QDateTime f = rs->field(0).Value().toDateTime();
            EXPECT_TRUE(f.isValid()) << what << " " << how;
            EXPECT_EQ(f.date(), c.date) << what << " " << how;
            EXPECT_EQ(f.time(), c.time) << what << " " << how;
            EXPECT_EQ(rs->field(0).Value().toString().toStdString(), c.shown) << what << " " << how;
            // smalldatetime keeps the minute, from 29.999 seconds up the next one
            const QTime minute = QTime(c.time.hour(), c.time.minute()).addSecs(c.time.second() >= 30 ? 60 : 0);
            EXPECT_EQ(rs->field(1).Value().toDateTime().time(), minute) << what << " " << how;
            EXPECT_EQ(rs->field(2).Value().toString().toStdString(),
                      c.date.toString(QStringLiteral("dd/MM/yyyy")).toStdString())
                << what << " " << how;
            rs->MoveNext();
        }
    }
}

// Text and numbers read as dates (Variant's own conversions) give civil dates too.
TEST(CivilTime, VariantsReadTextAndNumbersAsCivilDates)
{
    setZone("America/Argentina/Buenos_Aires");
    const struct {
        Variant value;
        QDateTime expected;
    } cases[] = {
        {Variant(QStringLiteral("30/12/2007")), platform::civilDateTime(QDate(2007, 12, 30))},
        {Variant(QStringLiteral("19/10/2008 00:30")), platform::civilDateTime(QDate(2008, 10, 19), QTime(0, 30))},
        {Variant(QStringLiteral("2008-10-19T00:30:00")), platform::civilDateTime(QDate(2008, 10, 19), QTime(0, 30))},
        {Variant(QStringLiteral("30/12/07")), platform::civilDateTime(QDate(2007, 12, 30))},
        {Variant(QStringLiteral("5/3/1929")), platform::civilDateTime(QDate(1929, 3, 5))},
        {Variant(QStringLiteral("05/03/29")), platform::civilDateTime(QDate(2029, 3, 5))},
        {Variant(39446.0), platform::civilDateTime(QDate(2007, 12, 30))},
        {Variant(39740.0 + 1.0 / 48), platform::civilDateTime(QDate(2008, 10, 19), QTime(0, 30))},
        {Variant(QDate(2007, 12, 30)), platform::civilDateTime(QDate(2007, 12, 30))},
    };
    for (const auto &c : cases) {
        const QDateTime read = c.value.toDateTime();
        EXPECT_TRUE(read.isValid()) << c.value.toString().toStdString();
        EXPECT_EQ(read.date(), c.expected.date()) << c.value.toString().toStdString();
        EXPECT_EQ(read.time(), c.expected.time()) << c.value.toString().toStdString();
    }
    EXPECT_EQ(Variant(QDateTime(QDate(2007, 12, 30), QTime(0, 0))),
              Variant(platform::civilDateTime(QDate(2007, 12, 30))))
        << "a date of the local clock and the civil one are the same value";
    EXPECT_FALSE(Variant(QStringLiteral("31/02/2021")).toDateTime().isValid());
    setZone(nullptr);
}

// Summer and winter of a zone, smalldatetime rounding across the year, a number as days.
TEST_P(CivilTimeTest, DatesReadBackAsWrittenInSummerAndWinter)
{
    setZone("Europe/Madrid");
    cnn().Execute(QStringLiteral("INSERT INTO T_FECHA VALUES (1, '15/07/2021 10:20:30', '31/12/2021 23:59:45', "
                                 "'15/07/2021 10:20')"));
    cnn().Execute(QStringLiteral("INSERT INTO T_FECHA VALUES (2, '15/01/2021 10:20:30.250', 2.5, '15/01/2021')"));
    auto rs = cnn().Execute(QStringLiteral("SELECT F, S, D FROM T_FECHA ORDER BY ID"));
    const auto civil = [](const QDate &d, const QTime &t = QTime(0, 0)) { return platform::civilDateTime(d, t); };
    EXPECT_EQ(rs->field(0).Value().toDateTime(), civil(QDate(2021, 7, 15), QTime(10, 20, 30)));
    EXPECT_EQ(rs->field(1).Value().toDateTime(), civil(QDate(2022, 1, 1)))
        << "a smalldatetime rounds to the minute, across midnight and the year";
    EXPECT_EQ(rs->field(2).Value().toDateTime(), civil(QDate(2021, 7, 15)));
    rs->MoveNext();
    EXPECT_EQ(rs->field(0).Value().toDateTime(), civil(QDate(2021, 1, 15), QTime(10, 20, 30, 250)));
    EXPECT_EQ(rs->field(1).Value().toDateTime(), civil(QDate(1900, 1, 3), QTime(12, 0)))
        << "a number is days from 1900-01-01";
}

IMAESTROS_DATABASE_TESTS(CivilTimeTest);

} // namespace
