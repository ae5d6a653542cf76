#pragma once

#include "Backend.h"
#include "ExactValue.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace ado {

class Command;
class Connection;
class Recordset;

// Rows of one table written or looked up many at a time, on an engine whose traits say
// `arrays` (PostgreSQL): each column's values go bound as one array, so that one statement,
// prepared once per table and column set, carries any number of rows. Every value goes as
// the value its column stores (ExactValue): the engine converts none of them. A row with a
// value only the engine can convert is not taken, for the caller to write its own way.
// Failures raise the connection's RuntimeError, as Command.Execute does.
class RowArrays {
public:
    // `columns` of `table`, as the table names them.
    RowArrays(Connection &cnn, const QString &table, const QStringList &columns);
    ~RowArrays();
    RowArrays(const RowArrays &) = delete;
    RowArrays &operator=(const RowArrays &) = delete;

    // The engine binds arrays and knows the type of every column.
    bool usable() const { return m_usable; }

    // Appends a row, one value per column; false, appending nothing, when one of its values
    // needs the engine's conversion.
    bool append(const Row &row);
    size_t rows() const { return m_rows; }
    void clear();

    // The rows, inserted; returns the rows affected.
    long insert();
    // Each table row whose last `keys` columns equal a row's takes that row's other columns;
    // returns the rows affected.
    long update(int keys);
    // The table's rows whose columns all equal one row's: their values of those columns.
    std::vector<Row> find();
    // Lets the prepared statements go: prepared, and planned, anew at their next use.
    void forget();

private:
    struct Column {
        QString name;    // as the engine writes it
        QString element; // the array's element type
        ExactValue exact;
    };
    void prepare(std::unique_ptr<Command> &slot, const QString &sql);
    std::shared_ptr<Recordset> run(Command &command, long *affected);
    QString unnest(int keys) const;

    Connection &m_cnn;
    QString m_table;
    std::vector<Column> m_columns;
    std::vector<QString> m_arrays;   // per column: "{e1,e2,..." (closed when bound)
    std::vector<qsizetype> m_before; // their sizes before the row being appended
    size_t m_rows = 0;
    bool m_usable = false;
    std::unique_ptr<Command> m_insert, m_update, m_find;
    int m_updateKeys = -1;
};

} // namespace ado
