#include "SqliteCommand.h"

#include "SqliteBackend.h"
#include "platform/ado/ParameterMarkers.h"

#include <sqlite3.h>

#include <cctype>

namespace ado {

SqliteCommand::SqliteCommand(SqliteBackend &backend, const QString &sql, BoundKinds kinds)
    : m_backend(backend), m_lifetime(backend.m_lifetime), m_sql(sql), m_kinds(std::move(kinds))
{
    build();
}

SqliteCommand::~SqliteCommand() { release(); }

void SqliteCommand::release()
{
    // Also after the connection closed: the engine frees a closed connection with its last statement.
    for (Step &step : m_steps) {
        sqlite3_finalize(step.ps.stmt);
        if (step.bare)
            sqlite3_finalize(step.bare->ps.stmt);
    }
    m_steps.clear();
}

void SqliteCommand::build()
{
    m_generation = m_backend.m_schemaGeneration;
    const QString named = ParameterMarkers::named(m_sql, m_count);
    try {
        for (const TranslatedStatement &st : m_backend.m_translator.translate(named, m_kinds)) {
            if (st.kind == TranslatedStatement::Kind::Statement) {
                compile(st.sql.toUtf8());
            } else {
                Step step;
                step.kind = st.kind;
                m_steps.push_back(std::move(step));
            }
        }
    } catch (...) {
        release();
        throw;
    }
}

namespace {

// A text's parts the conversions are looked for in: outside quotes.
size_t skipQuoted(const QByteArray &sql, size_t i)
{
    const char quote = sql[qsizetype(i)];
    for (++i; i < size_t(sql.size()); ++i) {
        if (sql[qsizetype(i)] != quote)
            continue;
        if (i + 1 < size_t(sql.size()) && sql[qsizetype(i) + 1] == quote) {
            ++i; // a doubled quote
            continue;
        }
        return i + 1;
    }
    return i;
}

struct Reader {
    const QByteArray &text;
    size_t at;
    void blanks()
    {
        while (at < size_t(text.size()) && text[qsizetype(at)] == ' ')
            ++at;
    }
    bool symbol(char c)
    {
        blanks();
        if (at >= size_t(text.size()) || text[qsizetype(at)] != c)
            return false;
        ++at;
        return true;
    }
    bool word(QByteArray &out) // letters, digits, '_' and '@'
    {
        blanks();
        const size_t from = at;
        while (
            at < size_t(text.size())
            && (std::isalnum(uchar(text[qsizetype(at)])) || text[qsizetype(at)] == '_' || text[qsizetype(at)] == '@'))
            ++at;
        out = text.mid(qsizetype(from), qsizetype(at - from));
        return at > from;
    }
    bool number(int &out)
    {
        QByteArray w;
        bool ok = false;
        out = word(w) ? w.toInt(&ok) : 0;
        return ok;
    }
    bool quoted(QByteArray &out)
    {
        blanks();
        if (at >= size_t(text.size()) || text[qsizetype(at)] != '\'')
            return false;
        const size_t end = skipQuoted(text, at);
        out = text.mid(qsizetype(at) + 1, qsizetype(end - at) - 2).replace("''", "'");
        at = end;
        return true;
    }
};

// A conversion call the translation wrote around a marker, "vk_money(@vkp3, 'Costo')", read
// from `at`: its conversion and value; `at` then points past it. False for anything else.
bool readConversion(Reader &r, SqliteConversions::Conversion &c, int &value)
{
    using F = SqliteConversions::Conversion::Function;
    QByteArray name, marker;
    if (!r.word(name) || !r.symbol('(') || !r.word(marker) || !r.symbol(','))
        return false;
    const auto function = SqliteConversions::functionNamed(std::string_view(name.constData(), size_t(name.size())));
    value = ParameterMarkers::indexOf(QString::fromLatin1(marker));
    if (!function || value < 0)
        return false;
    c.function = *function;
    if (c.function == F::Decimal && !(r.number(c.a) && r.symbol(',') && r.number(c.b) && r.symbol(',')))
        return false;
    if (c.function == F::Char && !(r.number(c.a) && r.symbol(',')))
        return false;
    return r.quoted(c.column) && r.symbol(')');
}

} // namespace

// One translated text may hold several statements; each becomes a step.
void SqliteCommand::compile(const QByteArray &sql)
{
    m_backend.checkNoNul(sql);
    const char *start = sql.constData();
    const char *end = start + sql.size();
    while (start < end) {
        Step step;
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(m_backend.m_db, start, int(end - start), &step.ps.stmt, &tail) != SQLITE_OK)
            m_backend.fail(QByteArray(start, end - start));
        const QByteArray text(start, tail - start);
        start = tail;
        if (!step.ps.stmt) // blanks or a comment only
            continue;
        m_backend.classify(step.ps);
        const int n = sqlite3_bind_parameter_count(step.ps.stmt);
        for (int i = 1; i <= n; ++i) {
            const char *name = sqlite3_bind_parameter_name(step.ps.stmt, i);
            step.markers.push_back(name ? ParameterMarkers::indexOf(QString::fromLatin1(name)) : -1);
        }
        compileBare(step, text);
        m_steps.push_back(std::move(step));
    }
}

QByteArray SqliteCommand::withoutConversions(const QByteArray &sql,
                                             std::vector<SqliteConversions::Conversion> &conversions,
                                             std::vector<int> &values)
{
    QByteArray text;
    size_t copied = 0;
    for (size_t i = 0; i < size_t(sql.size());) {
        const char c = sql[qsizetype(i)];
        if (c == '\'' || c == '"') {
            i = skipQuoted(sql, i);
            continue;
        }
        const char before = i > 0 ? sql[qsizetype(i) - 1] : ' ';
        const bool start = sql.mid(qsizetype(i), 3) == "vk_" && !std::isalnum(uchar(before)) && before != '_';
        Reader r{sql, i};
        SqliteConversions::Conversion conversion;
        int value = -1;
        if (!start || !readConversion(r, conversion, value)) {
            ++i;
            continue;
        }
        text += sql.mid(qsizetype(copied), qsizetype(i - copied)) + "@vkc" + QByteArray::number(conversions.size());
        conversions.push_back(std::move(conversion));
        values.push_back(value);
        copied = i = r.at;
    }
    return text + sql.mid(qsizetype(copied));
}

// The statement without its values' conversions, when it has any.
void SqliteCommand::compileBare(Step &step, const QByteArray &sql)
{
    std::vector<SqliteConversions::Conversion> conversions;
    std::vector<int> values;
    const QByteArray text = withoutConversions(sql, conversions, values);
    if (conversions.empty())
        return;
    auto bare = std::make_unique<Bare>();
    if (sqlite3_prepare_v2(m_backend.m_db, text.constData(), int(text.size()), &bare->ps.stmt, nullptr) != SQLITE_OK
        || !bare->ps.stmt) {
        sqlite3_finalize(bare->ps.stmt);
        return; // the statement as translated serves
    }
    for (size_t k = 0; k < conversions.size(); ++k) {
        Converted c;
        c.conversion = std::move(conversions[k]);
        c.value = values[k];
        bare->converted.push_back(std::move(c));
    }
    m_backend.classify(bare->ps);
    const int n = sqlite3_bind_parameter_count(bare->ps.stmt);
    for (int i = 1; i <= n; ++i) {
        const QByteArray name = sqlite3_bind_parameter_name(bare->ps.stmt, i);
        const bool conversion = name.startsWith("@vkc");
        bare->markers.push_back(conversion ? -1 : ParameterMarkers::indexOf(QString::fromLatin1(name)));
        bare->conversions.push_back(conversion ? name.mid(4).toInt() : -1);
    }
    bare->bytes.resize(bare->markers.size());
    step.bare = std::move(bare);
}

// Every conversion of the run's values, here; false when one is refused.
bool SqliteCommand::convertValues(Bare &bare, const BoundValues &values)
{
    static const BoundValue none;
    for (Converted &c : bare.converted) {
        const BoundValue &bound = c.value < int(values.size()) ? values[size_t(c.value)] : none;
        c.in = SqliteBackend::engineValue(bound.get(), c.input);
        SqliteConversions::convert(c.conversion, c.in, c.result);
        if (c.result.kind == SqliteConversions::Result::Kind::Error)
            return false;
    }
    return true;
}

PreparedStatement &SqliteCommand::bindStep(Step &step, const BoundValues &values)
{
    using K = SqliteConversions::Result::Kind;
    if (step.bare && convertValues(*step.bare, values)) {
        Bare &b = *step.bare;
        for (size_t i = 0; i < b.markers.size(); ++i) {
            sqlite3_stmt *stmt = b.ps.stmt;
            const int index = int(i) + 1;
            if (b.conversions[i] < 0) {
                const int slot = b.markers[i];
                if (slot >= 0 && slot < int(values.size()))
                    SqliteBackend::bind(stmt, index, values[size_t(slot)].get(), &b.bytes[i]);
                else
                    sqlite3_bind_null(stmt, index);
                continue;
            }
            const Converted &c = b.converted[size_t(b.conversions[i])];
            switch (c.result.kind) {
            case K::Same:
            case K::Error:
                SqliteBackend::bind(stmt, index, c.in);
                break;
            case K::Null:
                sqlite3_bind_null(stmt, index);
                break;
            case K::Integer:
                sqlite3_bind_int64(stmt, index, c.result.integer);
                break;
            case K::Real:
                sqlite3_bind_double(stmt, index, c.result.real);
                break;
            case K::Text:
                sqlite3_bind_text(stmt, index, c.result.text.data(), int(c.result.text.size()), SQLITE_STATIC);
                break;
            }
        }
        return b.ps;
    }
    step.bytes.resize(step.markers.size());
    for (size_t i = 0; i < step.markers.size(); ++i) {
        const int slot = step.markers[i];
        if (slot >= 0 && slot < int(values.size()))
            SqliteBackend::bind(step.ps.stmt, int(i) + 1, values[size_t(slot)].get(), &step.bytes[i]);
        else
            sqlite3_bind_null(step.ps.stmt, int(i) + 1);
    }
    return step.ps;
}

ResultSet SqliteCommand::execute(const BoundValues &values, int timeoutSeconds, std::vector<BackendError> &)
{
    if (m_generation != m_backend.m_schemaGeneration) {
        release();
        build();
    }
    return m_backend.runSteps(
        timeoutSeconds, int(m_steps.size()), [&](int i) { return m_steps[size_t(i)].kind; },
        [&](int i, ResultSet &result, long &affected) {
            m_backend.runPrepared(bindStep(m_steps[size_t(i)], values), result, affected);
        });
}

} // namespace ado
