#include "FirstReleaseDatabase.h"

#include <QList>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

namespace testsupport {

namespace {

char32_t foldedAsFirstRelease(char32_t c)
{
    return (c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 32 : c;
}

QList<uint> codes(const void *text, int bytes)
{
    QString s = QString::fromUtf8(static_cast<const char *>(text), bytes);
    while (s.endsWith(u' '))
        s.chop(1);
    QList<uint> out = s.toUcs4();
    for (uint &c : out)
        c = foldedAsFirstRelease(c);
    return out;
}

int compareAsFirstRelease(void *, int na, const void *a, int nb, const void *b)
{
    const QList<uint> x = codes(a, na), y = codes(b, nb);
    return x < y ? -1 : y < x ? 1 : 0;
}

int compareBytes(void *, int na, const void *a, int nb, const void *b)
{
    const int r = std::memcmp(a, b, size_t(std::min(na, nb)));
    return r != 0 ? r : na - nb;
}

} // namespace

bool writeAsFirstRelease(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    bool written = sqlite3_open(path.toUtf8().constData(), &db) == SQLITE_OK;
    if (written) {
        sqlite3_create_collation(db, "VKTEXT", SQLITE_UTF8, nullptr, compareAsFirstRelease);
        sqlite3_create_collation(db, "VKDATE", SQLITE_UTF8, nullptr, compareBytes);
        const QByteArray all = (sql + QStringLiteral(";REINDEX VKTEXT;PRAGMA user_version = 0;")).toUtf8();
        written = sqlite3_exec(db, all.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    EXPECT_TRUE(written) << sqlite3_errmsg(db);
    sqlite3_close(db);
    return written;
}

} // namespace testsupport
