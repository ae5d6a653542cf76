#include "DriverLogConfig.h"

#include "platform/ado/odbc/OdbcConnectionString.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace pgtest {

namespace {

// The driver's library as the system's odbcinst.ini registers it (or the configured path).
QString driverLibrary(const QString &driver)
{
    if (driver.contains(QLatin1Char('/')))
        return driver;
    const QString folder = qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc"));
    const QString file = qEnvironmentVariable("ODBCINSTINI", QStringLiteral("odbcinst.ini"));
    QSettings ini(folder + QLatin1Char('/') + file, QSettings::IniFormat);
    return ini.value(driver + QStringLiteral("/Driver")).toString();
}

} // namespace

QString writeLoggingDriverConfig(const QString &folder)
{
    const QString driver = ado::OdbcConnectionString::driverFor(ado::Engine::PostgreSQL);
    const QString library = driverLibrary(driver);
    if (library.isEmpty())
        return QStringLiteral("the PostgreSQL driver \"%1\" is not registered in odbcinst.ini").arg(driver);
    QFile ini(QDir(folder).filePath(QStringLiteral("odbcinst.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return ini.errorString();
    // The driver reads CommLog and Debug from the section of its own name, whatever name the
    // connection string gives it.
    for (const QString &section : {driver, QStringLiteral("PostgreSQL Unicode")})
        ini.write(QStringLiteral("[%1]\nDriver=%2\nCommLog=1\nDebug=1\n\n").arg(section, library).toUtf8());
    return ini.error() == QFile::NoError ? QString() : ini.errorString();
}

int driverLogFiles(qint64 pid, const QDateTime &since)
{
    // File times come from the kernel's coarse clock and can lag `since` by a tick.
    const QDateTime from = since.addSecs(-1);
    const QString end = QString::number(pid) + QStringLiteral(".log");
    int count = 0;
    const QFileInfoList files =
        QDir(QStringLiteral("/tmp"))
            .entryInfoList({QStringLiteral("psqlodbc_*"), QStringLiteral("mylog_*")}, QDir::Files);
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        if (name.endsWith(end) && !name.at(name.size() - end.size() - 1).isDigit() && file.lastModified() >= from)
            ++count;
    }
    return count;
}

} // namespace pgtest
