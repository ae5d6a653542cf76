#include "OpenAccessRows.h"

#include "platform/Paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <optional>

namespace ModGlobal {

namespace {

constexpr qint64 kMaxFileBytes = 64 * 1024; // a row's file is a few hundred bytes

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(kMaxFileBytes);
}

QJsonObject toJson(const OpenAccessRows::Row &row)
{
    return QJsonObject{{QStringLiteral("base"), row.base},       {QStringLiteral("id"), row.id},
                       {QStringLiteral("maquina"), row.maquina}, {QStringLiteral("ingreso"), row.ingreso},
                       {QStringLiteral("pid"), row.pid},         {QStringLiteral("proceso"), row.proceso},
                       {QStringLiteral("clase"), row.clase},     {QStringLiteral("fin"), row.fin}};
}

std::optional<OpenAccessRows::Row> fromJson(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    OpenAccessRows::Row row;
    row.base = o.value(QStringLiteral("base")).toString();
    row.id = std::int32_t(o.value(QStringLiteral("id")).toInteger());
    row.maquina = o.value(QStringLiteral("maquina")).toString();
    row.ingreso = o.value(QStringLiteral("ingreso")).toString();
    row.pid = o.value(QStringLiteral("pid")).toInteger();
    row.proceso = o.value(QStringLiteral("proceso")).toString();
    row.clase = o.value(QStringLiteral("clase")).toString();
    row.fin = o.value(QStringLiteral("fin")).toString();
    if (row.base.isEmpty() || row.id <= 0 || row.pid <= 0)
        return std::nullopt;
    return row;
}

platform::Status writeRow(const QString &path, const OpenAccessRows::Row &row)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(toJson(row)).toJson(QJsonDocument::Compact)) < 0
        || !file.commit())
        return platform::Status::failure(
            QStringLiteral("No se pudo escribir %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return {};
}

// The process's start, in clock ticks after the boot: field 22 of /proc/<pid>/stat, counted
// after the command's name, which may hold blanks and parentheses.
QByteArray startTicks(qint64 pid)
{
    const QByteArray stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    constexpr int kStartTime = 22 - 3; // fields 1 and 2 are the pid and the name
    return fields.size() > kStartTime ? fields[kStartTime] : QByteArray();
}

} // namespace

QString OpenAccessRows::folder()
{
    return platform::joinPath(platform::programFolder(), QStringLiteral(".imaestros-accesos"));
}

QString OpenAccessRows::fileOf(qint64 pid, const QString &base, std::int32_t id)
{
    const QByteArray hash = QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return platform::joinPath(folder(), QStringLiteral("%1-%2-%3").arg(pid).arg(id).arg(QLatin1String(hash)));
}

platform::Status OpenAccessRows::record(const Row &row)
{
    if (!QDir().mkpath(folder()))
        return platform::Status::failure(
            QStringLiteral("No se pudo crear la carpeta %1").arg(QDir::toNativeSeparators(folder())));
    return writeRow(fileOf(row.pid, row.base, row.id), row);
}

void OpenAccessRows::forget(const QString &base, std::int32_t id)
{
    QFile::remove(fileOf(QCoreApplication::applicationPid(), base, id));
}

bool OpenAccessRows::markEnded(const QString &base, std::int32_t id, const QString &fin)
{
    const QString path = fileOf(QCoreApplication::applicationPid(), base, id);
    std::optional<Row> row = fromJson(readSmallFile(path));
    if (!row)
        return false;
    row->fin = fin;
    return writeRow(path, *row).ok();
}

QList<OpenAccessRows::Row> OpenAccessRows::rowsOf(const QString &base)
{
    QList<Row> rows;
    const QDir dir(folder());
    for (const QString &name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        const std::optional<Row> row = fromJson(readSmallFile(dir.filePath(name)));
        if (row && row->base == base)
            rows << *row;
    }
    return rows;
}

void OpenAccessRows::remove(const Row &row) { QFile::remove(fileOf(row.pid, row.base, row.id)); }

QString OpenAccessRows::processIdentity(qint64 pid)
{
    if (pid <= 0)
        return QString();
    const QByteArray ticks = startTicks(pid);
    if (ticks.isEmpty())
        return QString();
    const QByteArray boot = readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed();
    return QString::fromLatin1(boot + '/' + ticks);
}

bool OpenAccessRows::running(const Row &row)
{
    return !row.proceso.isEmpty() && processIdentity(row.pid) == row.proceso;
}

} // namespace ModGlobal
