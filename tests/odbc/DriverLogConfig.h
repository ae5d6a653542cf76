#pragma once

#include <QDateTime>
#include <QString>

// psqlODBC configured to write its log files, as Debian registers it (CommLog=1) and more
// (Debug=1), whatever the machine's own odbcinst.ini says.
namespace pgtest {

// Writes odbcinst.ini into `folder`: the PostgreSQL driver under its configured name and
// under the section the driver reads its own settings from, both asking for the logs.
// Point ODBCSYSINI at the folder before unixODBC's first use in a process. Returns what went
// wrong, empty when written.
QString writeLoggingDriverConfig(const QString &folder);

// The driver's log files of process `pid` in /tmp, counted by their names, that were written
// since `since`: an older one is a dead process's of the same id.
int driverLogFiles(qint64 pid, const QDateTime &since);

} // namespace pgtest
