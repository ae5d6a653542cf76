#pragma once

#include <QString>

// What a real program left in its database, read afresh, as text to compare between runs.
namespace testsupport {

// The rows of `sql` on the database at `connectionString`: fields joined by '|' (NULL as
// "<null>"), rows by '\n'.
QString rowsText(const QString &connectionString, const QString &sql);

// Everything the unattended reception writes (articles, unit equivalences, price lists and
// prices), in key order.
QString receivedRows(const QString &connectionString);

} // namespace testsupport
