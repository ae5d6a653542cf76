// Every join each engine's text collation makes among the characters Windows-1252 holds: each
// of the 256 bytes, as the program decodes it, compared on the engine with every other, with
// the empty text and with the expansions a collation may take a character for, alone and
// inside a word. Whatever the engine joins beyond case must be in the table below, and every
// join of the table must be made: the README's list of differences is this table.
#include "platform/TextFile.h"
#include "platform/ado/Command.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "tests/support/TestDatabase.h"

#include <QList>
#include <QStringList>

#include <map>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace ado;

namespace {

enum class Engines { Both, SQLiteOnly, PostgreSqlOnly };
enum class Views { Both, Alone, InWord };

struct Join {
    QString a, b;
    Engines engines;
    Views views = Views::Both;
};

QString character(char32_t c) { return QString::fromUcs4(&c, 1); }

// The joins beyond case (a capital of Windows-1252 and its small letter are one on both).
std::vector<Join> expectedJoins()
{
    std::vector<Join> joins = {
        // a text's blanks at the end do not count, so a blank alone is the empty text
        {QStringLiteral(" "), QString(), Engines::Both, Views::Alone},
        // SQL Server's expansions, which the embedded engine follows
        {QStringLiteral("ß"), QStringLiteral("ss"), Engines::SQLiteOnly},
        {QStringLiteral("æ"), QStringLiteral("ae"), Engines::SQLiteOnly},
        {QStringLiteral("œ"), QStringLiteral("oe"), Engines::SQLiteOnly},
        // ICU at the strength that ignores case also ignores the compatibility forms
        {QStringLiteral("ª"), QStringLiteral("a"), Engines::PostgreSqlOnly},
        {QStringLiteral("º"), QStringLiteral("o"), Engines::PostgreSqlOnly},
        {QStringLiteral("¹"), QStringLiteral("1"), Engines::PostgreSqlOnly},
        {QStringLiteral("²"), QStringLiteral("2"), Engines::PostgreSqlOnly},
        {QStringLiteral("³"), QStringLiteral("3"), Engines::PostgreSqlOnly},
        {QStringLiteral("…"), QStringLiteral("..."), Engines::PostgreSqlOnly},
        {QStringLiteral("™"), QStringLiteral("tm"), Engines::PostgreSqlOnly},
        // a no-break space at the end is no blank PostgreSQL's bpchar trims
        {character(0xA0), QStringLiteral(" "), Engines::PostgreSqlOnly, Views::InWord},
    };
    // ... and ignores the controls, DEL, the soft hyphen and the five bytes Windows-1252
    // leaves undefined (decoded as the C1 controls of their codes)
    QList<char32_t> ignored = {0x7F, 0xAD, 0x81, 0x8D, 0x8F, 0x90, 0x9D};
    for (char32_t c = 0x01; c < 0x20; ++c)
        if (c < 0x09 || c > 0x0D)
            ignored << c;
    for (const char32_t c : ignored)
        joins.push_back({character(c), QString(), Engines::PostgreSqlOnly});
    return joins;
}

// The texts compared: the 256 characters, the empty text, every two small letters and the
// forms Unicode gives a character for compatibility or case folding (ß "ss", ™ "tm", … "...").
QStringList candidates(bool withNul)
{
    QStringList out;
    for (int b = withNul ? 0 : 1; b < 256; ++b)
        out << platform::textfile::decode1252(QByteArray(1, char(b)));
    out << QString();
    for (char x = 'a'; x <= 'z'; ++x)
        for (char y = 'a'; y <= 'z'; ++y)
            out << QString::fromLatin1(QByteArray() + x + y);
    for (int b = 1; b < 256; ++b) {
        const QString c = platform::textfile::decode1252(QByteArray(1, char(b)));
        for (QString form : {c.normalized(QString::NormalizationForm_KD), c.toCaseFolded()}) {
            form = form.toLower();
            if (form.size() > 1 && platform::textfile::firstOutside1252(form).isEmpty() && !out.contains(form))
                out << form;
        }
    }
    return out;
}

QString shown(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("''");
    QString out;
    for (const char32_t c : text.toUcs4())
        out += c > 0x20 && c != 0x7F && (c < 0x80 || c > 0xA0) && c != 0xAD
            ? character(c)
            : QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// Classes of candidates: case, then the table's joins for this engine and view.
class Classes {
public:
    explicit Classes(const QStringList &texts) : m_texts(texts), m_parent(size_t(texts.size()))
    {
        std::iota(m_parent.begin(), m_parent.end(), 0);
        std::map<QString, int> byLower;
        for (int i = 0; i < texts.size(); ++i) {
            const auto [at, added] = byLower.emplace(texts[i].toLower(), i);
            if (!added)
                join(at->second, i);
        }
    }
    void join(const QString &a, const QString &b)
    {
        const qsizetype i = m_texts.indexOf(a), j = m_texts.indexOf(b);
        if (i >= 0 && j >= 0)
            join(int(i), int(j));
    }
    std::set<std::pair<int, int>> pairs()
    {
        std::set<std::pair<int, int>> out;
        for (int i = 0; i < m_texts.size(); ++i)
            for (int j = i + 1; j < m_texts.size(); ++j)
                if (root(i) == root(j))
                    out.insert({i, j});
        return out;
    }

private:
    int root(int i) { return m_parent[size_t(i)] == i ? i : m_parent[size_t(i)] = root(m_parent[size_t(i)]); }
    void join(int i, int j) { m_parent[size_t(root(i))] = root(j); }
    const QStringList &m_texts;
    std::vector<int> m_parent;
};

class CollationJoinsTest : public testsupport::DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        recreateTable(QStringLiteral("T_JOIN"), QStringLiteral("ID INT PRIMARY KEY, A VARCHAR(40), W VARCHAR(40)"));
    }
    void store(const QStringList &texts)
    {
        cnn().BeginTrans();
        Command insert;
        insert.setActiveConnection(&cnn());
        insert.setCommandText(QStringLiteral("INSERT INTO T_JOIN (ID, A, W) VALUES (?, ?, ?)"));
        insert.Parameters().Append(insert.CreateParameter(QStringLiteral("id"), adInteger));
        for (const char *name : {"a", "w"})
            insert.Parameters().Append(insert.CreateParameter(QString::fromLatin1(name), adVarWChar, adParamInput, 40));
        for (int i = 0; i < texts.size(); ++i)
            insert.Execute({platform::Variant(i), platform::Variant(texts[i]),
                            platform::Variant(QStringLiteral("m") + texts[i] + QStringLiteral("m"))});
        cnn().CommitTrans();
    }
    std::set<std::pair<int, int>> joinedBy(const QString &column)
    {
        std::set<std::pair<int, int>> out;
        for (auto rs = cnn().Execute(QStringLiteral("SELECT x.ID, y.ID FROM T_JOIN x JOIN T_JOIN y ON x.%1 = y.%1 "
                                                    "AND x.ID < y.ID")
                                         .arg(column));
             !rs->EOF(); rs->MoveNext())
            out.insert({int(rs->field(0).Value().toInt64()), int(rs->field(1).Value().toInt64())});
        return out;
    }
    std::set<std::pair<int, int>> expected(const QStringList &texts, Views view)
    {
        const Engines other = isSqlite() ? Engines::PostgreSqlOnly : Engines::SQLiteOnly;
        Classes classes(texts);
        for (const Join &j : expectedJoins())
            if (j.engines != other && (j.views == Views::Both || j.views == view))
                classes.join(j.a, j.b);
        return classes.pairs();
    }
};

TEST_P(CollationJoinsTest, EachEngineJoinsExactlyWhatTheTableSays)
{
    // PostgreSQL's text holds no U+0000
    const QStringList texts = candidates(isSqlite());
    store(texts);
    for (const auto &[view, column] :
         {std::pair{Views::Alone, QStringLiteral("A")}, {Views::InWord, QStringLiteral("W")}}) {
        const std::set<std::pair<int, int>> made = joinedBy(column), meant = expected(texts, view);
        const char *where = view == Views::Alone ? "alone" : "inside a word";
        for (const auto &[i, j] : made)
            if (!meant.count({i, j}))
                ADD_FAILURE() << where << ": joined, not in the table: " << shown(texts[i]).toStdString() << " / "
                              << shown(texts[j]).toStdString();
        for (const auto &[i, j] : meant)
            if (!made.count({i, j}))
                ADD_FAILURE() << where << ": in the table, not joined: " << shown(texts[i]).toStdString() << " / "
                              << shown(texts[j]).toStdString();
    }
}

IMAESTROS_DATABASE_TESTS(CollationJoinsTest);

} // namespace
