#include "OdbcDriverLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace ado {

namespace {

// "_<user><pid>.log", as the driver ends the names of its files. The user is looked up once:
// connections close on several threads, and getpwuid's answer is shared.
QString ownSuffix()
{
    static const QString user = [] {
        const passwd *entry = getpwuid(getuid());
        return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
    }();
    return QStringLiteral("_%1%2.log").arg(user).arg(qint64(getpid()));
}

// File times come from the kernel's coarse clock, which lags a reading like this one by up to
// a tick: a file the driver makes in the program's first milliseconds can look older than
// the start. A second's margin covers that and no other process's lifetime.
const QDateTime kStarted = QDateTime::currentDateTimeUtc().addSecs(-1);

} // namespace

QStringList OdbcDriverLog::filesOfThisProcess(const QString &folder)
{
    // The program's name between prefix and user is cut by the driver's own rules: match
    // the prefix and the end only (with no name, the prefix's '_' comes before the user).
    const QDir dir(folder);
    const QString suffix = ownSuffix();
    QStringList files;
    const QStringList names =
        dir.entryList({QStringLiteral("psqlodbc_*.log"), QStringLiteral("mylog_*.log")}, QDir::Files | QDir::System);
    for (const QString &name : names)
        if (name.endsWith(suffix))
            files << dir.filePath(name);
    return files;
}

void OdbcDriverLog::discardFilesOfThisProcess(const QString &folder, const QDateTime &bornSince)
{
    for (const QString &path : filesOfThisProcess(folder)) {
        const QFileInfo file(path);
        // Where the file system keeps no birth time, the name alone decides.
        const QDateTime born = file.birthTime();
        if (file.ownerId() == uint(getuid()) && !(born.isValid() && born < bornSince))
            QFile::remove(path);
    }
}

QDateTime OdbcDriverLog::started() { return kStarted; }

} // namespace ado
