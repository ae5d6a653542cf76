#include "RowsText.h"

#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"

#include <QStringList>

namespace testsupport {

QString rowsText(const QString &connectionString, const QString &sql)
{
    ado::Connection cnn;
    cnn.Open(connectionString);
    auto rs = cnn.Execute(sql);
    QStringList rows;
    for (; rs->State() == ado::adStateOpen && !rs->EOF(); rs->MoveNext()) {
        QStringList values;
        for (int i = 0; i < rs->fields().Count(); ++i)
            values << (rs->field(i).Value().isNull() ? QStringLiteral("<null>") : rs->field(i).Value().toString());
        rows << values.join(QLatin1Char('|'));
    }
    cnn.Close();
    return rows.join(QLatin1Char('\n'));
}

QString receivedRows(const QString &connectionString)
{
    QStringList tables;
    for (const char *sql :
         {"SELECT * FROM MA_ARTICULOS ORDER BY IdArticulo",
          "SELECT * FROM S_TA_EQUIV ORDER BY IdArticulo, IdUnidad, IdUnidad_Equiv",
          "SELECT * FROM MA_PRECIOSCAB ORDER BY IdLista", "SELECT * FROM MA_PRECIOS ORDER BY IdLista, IdArticulo"})
        tables << rowsText(connectionString, QString::fromLatin1(sql));
    return tables.join(QLatin1Char('#'));
}

} // namespace testsupport
