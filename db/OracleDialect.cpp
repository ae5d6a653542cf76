/*
 * Turns SQL Server statements into Oracle text by successive search and replace, and cuts batches
 * into single statements. There is no SQL parser behind it: the rules match fixed spellings,
 * ignoring case in nearly every one, and some depend on what an earlier rule has produced. rewrite
 * takes one statement through the rules, while splitBatch first normalises a batch and then cuts
 * it at keywords. Both work on copies and keep no state between calls.
 */
#include "db/OracleDialect.h"

#include "db/SqlText.h"
#include "platform/RuntimeError.h"
#include "platform/suite/Funciones.h"

#include <QRegularExpression>

namespace db {

using sqltext::containsNoCase;
using sqltext::replaceNoCase;

namespace {

// Trims blanks only: tabs and line feeds stay.
QString vbTrim(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == QLatin1Char(' '))
        ++start;
    while (end > start && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(start, end - start);
}

// Being noreturn, it lets callers go on after their check as if the tested position were valid.
[[noreturn]] void invalidArgument()
{
    throw platform::RuntimeError(5, QStringLiteral("Invalid procedure call or argument"), QStringLiteral("DB_Dll"));
}

// The words at which splitBatch starts a new statement. SELECT is not among them, so "INSERT INTO
// A SELECT * FROM B" stays in one piece. "IF EXIST" also matches IF EXISTS.
const QStringList &batchKeywords()
{
    static const QStringList keywords = {
        QStringLiteral("INSERT "),         QStringLiteral("DELETE "),  QStringLiteral("UPDATE "),
        QStringLiteral("CREATE "),         QStringLiteral("DROP "),    QStringLiteral("ALTER "),
        QStringLiteral("SET TRANSACTION"), QStringLiteral("COMMIT"),   QStringLiteral("ROLLBACK"),
        QStringLiteral("IF NOT EXIST"),    QStringLiteral("IF EXIST"), QStringLiteral("GRANT ")};
    return keywords;
}

// Smallest position at or after `from` where any keyword starts; -1 when none.
qsizetype nextKeyword(const QString &text, qsizetype from)
{
    qsizetype best = -1;
    for (const QString &keyword : batchKeywords()) {
        qsizetype at = text.indexOf(keyword, from, Qt::CaseInsensitive);
        if (at >= 0 && (best < 0 || at < best))
            best = at;
    }
    return best;
}

// Two digits get a century, so "24" gives 2024 and "75" gives 1975; a four-digit year is returned
// as it is.
int fullYear(const QString &digits)
{
    int year = digits.toInt();
    if (digits.size() <= 2)
        year += year < 30 ? 2000 : 1900; // 00-29 are 2000-2029, 30-99 are 1930-1999
    return year;
}

} // namespace

QString OracleDialect::rewrite(const QString &statement)
{
    // The LEN rule further down needs a blank before the word and a bracket after it, so the bare
    // word is mapped here.
    if (platform::suite::gFunciones().ContarPalabras(statement) < 2) {
        if (statement.compare(QStringLiteral("LEN"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("LENGTH");
        return statement;
    }
    QString w = statement;
    if (containsNoCase(w, QStringLiteral("top ")))
        w = topToRownum(w);
    w = lengthFunction(w);
    w.replace(QLatin1Char('['), QLatin1Char('"')).replace(QLatin1Char(']'), QLatin1Char('"'));
    w = dateLiterals(w);
    w = replaceNoCase(w, QStringLiteral("Charindex"), QStringLiteral("InStr"));
    // This must run before style103, which looks for the TO_CHAR( written here:
    // CONVERT(NVARCHAR,F,103) becomes TO_CHAR(F,103) and then TO_CHAR(F,'DD/MM/YYYY').
    w = replaceNoCase(w, QStringLiteral("CONVERT(NVARCHAR,"), QStringLiteral("TO_CHAR("));
    w = replaceNoCase(w, QStringLiteral("CONVERT(INT,"), QStringLiteral("TO_NUMBER("));
    w = emptyStrings(w);
    w = style103(w);
    w = replaceNoCase(w, QStringLiteral("SUBSTRING("), QStringLiteral("SUBSTR("));
    return replaceNoCase(w, QStringLiteral("ISNULL("), QStringLiteral("NVL("));
}

// Moves the row limit from the head of the statement into its condition: "SELECT TOP 5 * FROM T"
// becomes, apart from extra blanks, "SELECT * FROM T WHERE ROWNUM <= 5". With an existing WHERE
// the limit is joined by AND. A GROUP BY or ORDER BY tail is cut out and put back behind the
// limit, since a condition cannot follow it.
QString OracleDialect::topToRownum(const QString &s)
{
    const qsizetype p = s.indexOf(QStringLiteral("top"), 0, Qt::CaseInsensitive);
    const QString head = s.left(p);
    // Trimming makes the count the first word of the rest, so the next blank marks its end.
    const QString rest = vbTrim(s.mid(p + 3));
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    if (blank < 0)
        invalidArgument();
    const QString n = rest.left(blank);
    QString body = rest.mid(blank + 1);

    const qsizetype group = s.indexOf(QStringLiteral(" GROUP BY "), 0, Qt::CaseInsensitive);
    const QString groupTail = group >= 0 ? s.mid(group) : QString();
    QString orderTail;
    const qsizetype order = s.indexOf(QStringLiteral("ORDER BY "), 0, Qt::CaseInsensitive);
    // The GROUP BY tail runs to the end of the statement and already holds an ORDER BY after it;
    // taking both would write the ordering twice.
    if (group < 0 && order >= 0)
        orderTail = s.mid(order);
    const QString condition = containsNoCase(s, QStringLiteral(" WHERE ")) ? QStringLiteral(" AND ROWNUM <= ") + n
                                                                           : QStringLiteral(" WHERE ROWNUM <= ") + n;
    // The tail is searched for in trimmed form because the body lost its trailing blanks above; an
    // untrimmed tail might not be found.
    if (!vbTrim(groupTail).isEmpty())
        body = replaceNoCase(body, vbTrim(groupTail), QStringLiteral(" "));
    if (!vbTrim(orderTail).isEmpty())
        body = replaceNoCase(body, vbTrim(orderTail), QStringLiteral(" "));
    const QString sp = QStringLiteral(" ");
    return head + sp + body + sp + condition + sp + groupTail + sp + orderTail;
}

QString OracleDialect::lengthFunction(const QString &s)
{
    QString w = s;
    // Covers zero to four blanks between LEN and its bracket. The blank in front keeps names such
    // as MAXLEN( untouched.
    for (int blanks = 0; blanks <= 4; ++blanks) {
        const QString pattern = QStringLiteral(" LEN") + QString(blanks, QLatin1Char(' ')) + QLatin1Char('(');
        w = replaceNoCase(w, pattern, QStringLiteral(" LENGTH("));
    }
    return w;
}

QString OracleDialect::dateLiterals(const QString &s)
{
    QString copy = s;
    qsizetype from = 0;
    // Literals are located in the unchanged s while replacements go into copy, so the positions
    // stay valid although copy grows.
    for (;;) {
        const qsizetype open = s.indexOf(QLatin1Char('\''), from);
        if (open < 0)
            break;
        const qsizetype close = s.indexOf(QLatin1Char('\''), open + 1);
        if (close < 0)
            invalidArgument();
        const QString literal = s.mid(open + 1, close - open - 1);
        if (const auto date = parseDate(literal)) {
            const QString wrapped = QStringLiteral("TO_DATE('") + date->toString(QStringLiteral("dd/MM/yyyy"))
                + QStringLiteral("','DD/MM/YYYY')");
            // Replaces every equal literal at once, so a date that occurs twice is wrapped again
            // when its second occurrence is reached.
            copy = replaceNoCase(copy, QLatin1Char('\'') + literal + QLatin1Char('\''), wrapped);
        }
        from = close + 1;
    }
    // Peels off nested wrappings, left by a repeated '01/02/2024' or by a date that already stood
    // in TO_DATE. Each pass shortens the text, so the loop ends.
    while (containsNoCase(copy, QStringLiteral("TO_DATE(TO_DATE("))) {
        copy = replaceNoCase(copy, QStringLiteral("TO_DATE(TO_DATE("), QStringLiteral("TO_DATE("));
        copy = replaceNoCase(copy, QStringLiteral("'DD/MM/YYYY'),'DD/MM/YYYY')"), QStringLiteral("'DD/MM/YYYY')"));
    }
    return copy;
}

QString OracleDialect::emptyStrings(const QString &s)
{
    QString w = s;
    for (const QString &pattern : {QStringLiteral("= ''"), QStringLiteral("=''")}) {
        // Oracle treats an empty string as null, so a comparison with '' never holds there. Only
        // the text from WHERE on is changed: in "UPDATE T SET A = '' WHERE B = ''" the assignment
        // stays and the comparison becomes IS NULL.
        const qsizetype where = w.indexOf(QStringLiteral("WHERE "), 0, Qt::CaseInsensitive);
        if (where < 0)
            return w;
        w = w.left(where) + replaceNoCase(w.mid(where), pattern, QStringLiteral(" IS NULL "));
    }
    return w;
}

QString OracleDialect::style103(const QString &s)
{
    QString w = s;
    qsizetype k = w.indexOf(QStringLiteral("103"));
    while (k >= 0) {
        // Only a 103 whose nearest opening bracket to the left belongs to TO_CHAR is taken as a
        // style; other numbers containing 103 stay.
        const qsizetype paren = w.lastIndexOf(QLatin1Char('('), k);
        if (paren >= 7 && w.mid(paren - 7, 8).compare(QStringLiteral("TO_CHAR("), Qt::CaseInsensitive) == 0)
            w.replace(k, 3, QStringLiteral("'DD/MM/YYYY'"));
        k = w.indexOf(QStringLiteral("103"), k + 3);
    }
    return w;
}

bool OracleDialect::isDropped(const QString &statement)
{
    return containsNoCase(statement, QStringLiteral("SET NOCOUNT"))
        || containsNoCase(statement, QStringLiteral("IF NOT EXIST"));
}

QString OracleDialect::normalizeBatch(const QString &batch)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString blank = QStringLiteral(" ");
    QString w = batch;
    w = replaceNoCase(w, QStringLiteral("SET NOCOUNT ON"), QString());
    w = replaceNoCase(w, QStringLiteral("SET NOCOUNT OFF"), QString());
    w = replaceNoCase(w, QStringLiteral(" GO "), blank);
    w = replaceNoCase(w, crlf + QStringLiteral("GO "), blank);
    w = replaceNoCase(w, crlf + QStringLiteral("GO "), blank);
    w = replaceNoCase(w, crlf + QStringLiteral("GO") + crlf, blank);
    // Must come after the GO rules, which recognise a separator by its CR and LF.
    w.replace(QLatin1Char('\r'), QLatin1Char(' '));
    // The long spelling goes first: replacing "BEGIN TRANS" inside "BEGIN TRANSACTION" would leave
    // "SET TRANSACTIONACTION". The COMMIT and ROLLBACK pairs follow the same order.
    w = replaceNoCase(w, QStringLiteral("BEGIN TRANSACTION"), QStringLiteral("SET TRANSACTION"));
    w = replaceNoCase(w, QStringLiteral("BEGIN TRANS"), QStringLiteral("SET TRANSACTION"));
    w = replaceNoCase(w, QStringLiteral("COMMIT TRANSACTION"), QStringLiteral("COMMIT"));
    w = replaceNoCase(w, QStringLiteral("COMMIT TRANS"), QStringLiteral("COMMIT"));
    w = replaceNoCase(w, QStringLiteral("ROLLBACK TRANSACTION"), QStringLiteral("ROLLBACK"));
    return replaceNoCase(w, QStringLiteral("ROLLBACK TRANS"), QStringLiteral("ROLLBACK"));
}

QStringList OracleDialect::splitBatch(const QString &batch)
{
    QStringList statements;
    QString rest = normalizeBatch(batch);
    for (;;) {
        // Text before the first keyword is dropped, and a batch without a keyword gives an empty
        // list.
        const qsizetype start = nextKeyword(rest, 0);
        if (start < 0)
            break;
        // Searching from start + 1 skips the keyword just found. "COMMIT DELETE FROM A" is thus
        // cut into "COMMIT" and "DELETE FROM A".
        qsizetype end = nextKeyword(rest, start + 1);
        if (end < 0)
            end = rest.size();
        // Line feeds survive the normalisation; trimming them too lets a transaction word
        // on a line of its own be recognised.
        statements << rest.mid(start, end - start).trimmed();
        rest = rest.mid(end);
    }
    return statements;
}

std::optional<QDate> OracleDialect::parseDate(const QString &text)
{
    static const QString time = QStringLiteral("(?:\\s+\\d{1,2}:\\d{2}(?::\\d{2})?)?$");
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4}|\\d{2})") + time);
    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4})[/.-](\\d{1,2})[/.-](\\d{1,2})") + time);
    // Day-first is tried before year-first, so "5.3.24" is 5 March 2024; "2024-03-05" fails the
    // first pattern and fits the second. A time may follow but is not part of the result.
    const QString t = text.trimmed();
    QDate date;
    if (auto m = dayFirst.match(t); m.hasMatch())
        date = QDate(fullYear(m.captured(3)), m.captured(2).toInt(), m.captured(1).toInt());
    else if (auto y = yearFirst.match(t); y.hasMatch())
        date = QDate(y.captured(1).toInt(), y.captured(2).toInt(), y.captured(3).toInt());
    // A default QDate is invalid, so unmatched text and impossible dates such as 31/02/2024 both
    // end here.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace db
