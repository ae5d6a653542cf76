#pragma once

#include <QString>
#include <QStringList>

namespace ado {

// psqlODBC's own log files. The driver reads CommLog and Debug from its section of
// odbcinst.ini when it loads (Debian registers it with CommLog=1) and goes back to them
// once the process's last connection is closed, whatever the connection string said: it
// then writes "psqlodbc_<program>_<user><pid>.log" (and with Debug=1 "mylog_...") into
// /tmp. The connection string asks for no logs, so such files of this process are removed
// when a connection closes.
class OdbcDriverLog {
public:
    // This process's log files in `folder` (the driver writes into /tmp).
    static QStringList filesOfThisProcess(const QString &folder = QStringLiteral("/tmp"));
    // Removes them; a file another user owns is left alone.
    static void discardFilesOfThisProcess(const QString &folder = QStringLiteral("/tmp"));
};

} // namespace ado
