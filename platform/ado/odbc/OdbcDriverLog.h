#pragma once

#include <QDateTime>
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
    // Removes them. A file another user owns is left alone, and so is one made before
    // `bornSince` (by default when this program started): a dead process of the same id, or
    // the one this program was executed from, made it, not this program's driver.
    static void discardFilesOfThisProcess(const QString &folder = QStringLiteral("/tmp"),
                                          const QDateTime &bornSince = started());
    // When this program started (when its libraries were loaded), less a second.
    static QDateTime started();
};

} // namespace ado
