/*
 * Collects rows as PostgreSQL array literals, one text per column, and sends them as the
 * parameters of a single statement that unnests them. The constructor decides whether the table's
 * columns can be sent this way, and append adds a row to all the arrays or to none. The insert,
 * update and find methods build their statement at first use and run it with the rows held.
 * Running does not empty the arrays, so the caller calls clear between batches. For update the key
 * columns must come last.
 */
#include "RowArrays.h"

#include "Command.h"
#include "Connection.h"
#include "Parameter.h"
#include "Recordset.h"
#include "SqlTranslator.h"

namespace ado {

namespace {

// The array type a column's values go in.
QString elementType(ExactValue::Form form)
{
    using F = ExactValue::Form;
    // A form without an array type gives an empty name, which the constructor takes as a column it
    // cannot send.
    switch (form) {
    case F::Text:
        return QStringLiteral("text");
    case F::Whole:
    case F::Bit:
        return QStringLiteral("bigint");
    case F::Float:
        return QStringLiteral("float8");
    case F::Real:
        return QStringLiteral("float4");
    case F::Decimal:
    case F::Money:
        return QStringLiteral("numeric");
    case F::DateTime:
    case F::SmallDateTime:
    case F::DateTime2:
        return QStringLiteral("timestamp");
    case F::Date:
        return QStringLiteral("date");
    case F::None:
        break;
    }
    return QString();
}

// A text element between double quotes, its quotes and backslashes escaped.
void appendQuoted(QString &array, QStringView text)
{
    // Inside the quotes commas, braces and the word NULL are plain text, so only quotes and
    // backslashes need escaping.
    array += u'"';
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'"' || text[i] == u'\\') {
            array += text.mid(from, i - from);
            array += u'\\';
            // The escaped character itself is copied with the next stretch: a"b is stored as
            // "a\"b".
            from = i;
        }
    }
    array += text.mid(from);
    array += u'"';
}

} // namespace

RowArrays::RowArrays(Connection &cnn, const QString &table, const QStringList &columns)
    : m_cnn(cnn), m_table(SqlTranslator::postgresName(table))
{
    if (!cnn.traits().arrays || !cnn.backend())
        return;
    const QList<CatalogColumn> declared = cnn.backend()->declaredColumns(table);
    for (const QString &name : columns) {
        Column c{SqlTranslator::postgresName(name), QString(), ExactValue()};
        for (const CatalogColumn &d : declared)
            if (d.name.compare(name, Qt::CaseInsensitive) == 0)
                c.exact = ExactValue::of(d.declared);
        c.element = elementType(c.exact.form());
        // A single column that is not declared, or has no array type, leaves the whole object
        // unusable, and append then refuses every row.
        if (c.element.isEmpty())
            return;
        m_columns.push_back(std::move(c));
    }
    m_usable = !m_columns.empty();
    m_arrays.resize(m_columns.size());
    // Writes the opening brace of each array, which append counts on.
    clear();
}

RowArrays::~RowArrays() = default;

void RowArrays::clear()
{
    for (QString &a : m_arrays) {
        a.resize(0); // keeps its room for the next rows
        a += u'{';
    }
    m_rows = 0;
}

bool RowArrays::append(const Row &row)
{
    if (!m_usable || row.size() != m_columns.size())
        return false;
    // The lengths before this row let a failed conversion take back what was already appended.
    m_before.resize(m_arrays.size());
    for (size_t c = 0; c < m_arrays.size(); ++c)
        m_before[c] = m_arrays[c].size();
    ExactValue::Stored stored;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        QString &array = m_arrays[c];
        // Every array gets exactly one element per row, so the row count tells whether a separator
        // is needed. It is raised only once the whole row is in.
        if (m_rows > 0)
            array += u',';
        const platform::Variant &v = row[c];
        // Unquoted, NULL is the null element; between quotes it would be the four-letter text.
        if (v.isNull() || v.isEmpty()) {
            array += QLatin1String("NULL");
        } else if (!m_columns[c].exact.convert(v, stored)) {
            // Only columns 0 to c were touched, the last perhaps by its comma alone. If the third
            // value fails, arrays 0, 1 and 2 are cut back.
            for (size_t back = 0; back <= c; ++back) // nothing of the row stays
                m_arrays[back].truncate(m_before[back]);
            return false;
        } else if (m_columns[c].exact.form() == ExactValue::Form::Text) {
            appendQuoted(array, stored.text);
        } else { // digits and dates: nothing to escape
            array += u'"';
            array += QLatin1String(stored.chars, stored.length);
            array += u'"';
        }
    }
    ++m_rows;
    return true;
}

// The parameters are appended in column order, the order of the markers unnest writes. They stay
// with the command, so later runs only replace their values. The timeout is read here, so a change
// on the connection reaches a statement only when it is prepared anew.
void RowArrays::prepare(std::unique_ptr<Command> &slot, const QString &sql)
{
    slot = std::make_unique<Command>();
    slot->setActiveConnection(&m_cnn);
    slot->setEngineText(true);
    slot->setCommandText(sql);
    slot->setCommandTimeout(m_cnn.CommandTimeout());
    for (size_t c = 0; c < m_columns.size(); ++c)
        slot->Parameters().Append(slot->CreateParameter(QStringLiteral("a%1").arg(c), adLongVarWChar));
}

std::shared_ptr<Recordset> RowArrays::run(Command &command, long *affected)
{
    for (size_t c = 0; c < m_columns.size(); ++c) {
        // Each array is closed only for binding: "{1,2" goes out as "{1,2}" and is opened again at
        // once, so more rows can follow even if Execute raises.
        m_arrays[c] += u'}';
        command.Parameters().Item(int(c)).setValue(platform::Variant(m_arrays[c]));
        m_arrays[c].chop(1);
    }
    return command.Execute(affected);
}

// unnest(CAST(? AS type[]), ...): the last `keys` of text columns as bpchar, which compares
// as the table's text columns do (trailing blanks aside) and reaches their indexes.
QString RowArrays::unnest(int keys) const
{
    QStringList arrays;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        // With 5 columns and 2 keys, columns 3 and 4 are keys: 5 - 3 = 2 passes, 5 - 2 = 3 does
        // not.
        const bool key = int(m_columns.size() - c) <= keys;
        const QString element = key && m_columns[c].exact.form() == ExactValue::Form::Text ? QStringLiteral("bpchar")
                                                                                           : m_columns[c].element;
        arrays << QStringLiteral("CAST(? AS %1[])").arg(element);
    }
    return QStringLiteral("unnest(%1)").arg(arrays.join(QStringLiteral(", ")));
}

long RowArrays::insert()
{
    if (!m_insert) {
        QStringList names;
        for (const Column &c : m_columns)
            names << c.name;
        // SELECT * returns the unnested columns in array order, which is the order of the names
        // listed. Nothing is compared, so no column counts as a key.
        prepare(m_insert,
                QStringLiteral("INSERT INTO %1 (%2) SELECT * FROM %3")
                    .arg(m_table, names.join(QStringLiteral(", ")), unnest(0)));
    }
    long affected = -1;
    run(*m_insert, &affected);
    return affected;
}

long RowArrays::update(int keys)
{
    // The text depends on the number of keys, so another number prepares the statement again. It
    // must be at least 1 and below the column count, or the WHERE or SET list would be empty.
    if (!m_update || keys != m_updateKeys) {
        QStringList sets, aliases, where;
        const int values = int(m_columns.size()) - keys;
        for (int c = 0; c < int(m_columns.size()); ++c) {
            aliases << QStringLiteral("v%1").arg(c);
            // Columns Name, Price and Id with one key give SET Name = vka.v0, Price = vka.v1 and a
            // WHERE on Id = vka.v2. PostgreSQL takes no table name before a SET column, so only
            // the WHERE side has one.
            if (c < values)
                sets << QStringLiteral("%1 = vka.v%2").arg(m_columns[size_t(c)].name).arg(c);
            else
                where << QStringLiteral("%1.%2 = vka.v%3").arg(m_table, m_columns[size_t(c)].name).arg(c);
        }
        prepare(m_update,
                QStringLiteral("UPDATE %1 SET %2 FROM %3 AS vka (%4) WHERE %5")
                    .arg(m_table, sets.join(QStringLiteral(", ")), unnest(keys), aliases.join(QStringLiteral(", ")),
                         where.join(QStringLiteral(" AND "))));
        m_updateKeys = keys;
    }
    long affected = -1;
    run(*m_update, &affected);
    return affected;
}

std::vector<Row> RowArrays::find()
{
    if (!m_find) {
        QStringList names, aliases, on;
        for (size_t c = 0; c < m_columns.size(); ++c) {
            names << m_table + u'.' + m_columns[c].name;
            aliases << QStringLiteral("v%1").arg(c);
            on << QStringLiteral("%1.%2 = vka.v%3").arg(m_table, m_columns[c].name).arg(c);
        }
        // All columns are keys here. A row holding a null finds nothing, as null equals nothing,
        // and a row appended twice returns its matches twice.
        prepare(m_find,
                QStringLiteral("SELECT %1 FROM %2 INNER JOIN %3 AS vka (%4) ON %5")
                    .arg(names.join(QStringLiteral(", ")), m_table, unnest(int(m_columns.size())),
                         aliases.join(QStringLiteral(", ")), on.join(QStringLiteral(" AND "))));
    }
    const std::shared_ptr<Recordset> rs = run(*m_find, nullptr);
    return rs ? rs->GetRows() : std::vector<Row>{};
}

// The rows collected so far stay in the arrays and go out with the next statement prepared.
void RowArrays::forget()
{
    m_insert.reset();
    m_update.reset();
    m_find.reset();
}

} // namespace ado
