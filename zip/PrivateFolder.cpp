#include "zip/PrivateFolder.h"

#include "zip/LibzipText.h"

#include "platform/Logger.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ziplayer {

namespace {

constexpr char kLockName[] = ".lock";

std::function<void(const QString &)> &removalHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

QByteArray lockPath(const QString &folder)
{
    return QFile::encodeName(platform::joinPath(folder, QLatin1String(kLockName)));
}

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

int openFolderBelow(int parentFd, const char *name)
{
    return ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Takes an abandoned folder's lock so that no other run removes it at the same time:
// returns the held lock (or kNoLock for a folder without one, old enough), or -1 when the
// folder is in use.
constexpr int kNoLock = -2;

int claimAbandoned(int folderFd, const struct stat &info)
{
    const int fd = ::openat(folderFd, kLockName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const bool old = errno == ENOENT && std::time(nullptr) - info.st_mtime > PrivateFolder::kGraceSeconds;
        return old ? kNoLock : -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return fd;
    ::close(fd);
    return -1;
}

std::vector<QByteArray> entryNames(int folderFd)
{
    std::vector<QByteArray> names;
    const int listFd = ::dup(folderFd); // closedir() closes it
    DIR *dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
        if (listFd >= 0)
            ::close(listFd);
        return names;
    }
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

bool removeEntryBelow(int folderFd, const QByteArray &name, const QString &path);

// Empties the folder open as `folderFd`; nothing is reached by a path, so no link is followed.
bool removeContentsBelow(int folderFd, const QString &path)
{
    bool removed = true;
    for (const QByteArray &name : entryNames(folderFd))
        removed = removeEntryBelow(folderFd, name, path) && removed;
    return removed;
}

bool removeEntryBelow(int folderFd, const QByteArray &name, const QString &path)
{
    struct stat info {};
    if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(folderFd, name.constData(), 0) == 0 || errno == ENOENT;
    const QString sub = platform::joinPath(path, QFile::decodeName(name));
    if (removalHook())
        removalHook()(sub);
    const Descriptor subFd(openFolderBelow(folderFd, name.constData()));
    if (subFd.get() < 0) {
        // Swapped for a link or a file since: that entry goes, never what it names.
        const bool swapped = errno == ELOOP || errno == ENOTDIR;
        return swapped && ::unlinkat(folderFd, name.constData(), 0) == 0;
    }
    return removeContentsBelow(subFd.get(), sub) && ::unlinkat(folderFd, name.constData(), AT_REMOVEDIR) == 0;
}

bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes `name` below `parentFd` when it is a folder of this user that no live run holds.
// Returns whether it was removed; `tried` tells whether it was abandoned at all.
bool removeIfAbandoned(int parentFd, const QByteArray &name, const QString &folder, bool &tried)
{
    tried = false;
    const Descriptor folderFd(openFolderBelow(parentFd, name.constData()));
    struct stat info {};
    if (folderFd.get() < 0 || ::fstat(folderFd.get(), &info) != 0 || info.st_uid != ::geteuid())
        return false;
    const Descriptor lock(claimAbandoned(folderFd.get(), info));
    if (lock.get() == -1)
        return false;
    tried = true;
    if (removalHook())
        removalHook()(folder);
    if (!removeContentsBelow(folderFd.get(), folder))
        return false;
    // The name must still be the folder just emptied: a link or another folder put in its
    // place stays.
    struct stat now {};
    return ::fstatat(parentFd, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, info)
        && ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) == 0;
}

} // namespace

PrivateFolder::PrivateFolder(const QString &parent, const QString &prefix)
    : m_folder(std::make_unique<QTemporaryDir>(platform::joinPath(parent, prefix + QStringLiteral("XXXXXX"))))
{
    if (!m_folder->isValid()) {
        // A missing folder is said as such: its permissions are not what to look at.
        const QString folder = QDir::cleanPath(parent);
        m_status = platform::Status::failure(
            QFileInfo(parent).isDir()
                ? QStringLiteral("no se puede escribir en la carpeta \"%1\": %2").arg(folder, m_folder->errorString())
                : QStringLiteral("no existe la carpeta \"%1\"").arg(folder));
        return;
    }
    m_lockFd =
        ::open(lockPath(m_folder->path()).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_lockFd < 0 || ::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        m_status = platform::Status::failure(QStringLiteral("no se puede escribir en la carpeta \"%1\": %2")
                                                 .arg(m_folder->path(), systemErrorText(errno)));
    }
}

PrivateFolder::~PrivateFolder()
{
    m_folder.reset(); // removed while still locked: no other run takes it for abandoned
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString PrivateFolder::path() const { return m_folder->path(); }

QString PrivateFolder::filePath(const QString &name) const { return m_folder->filePath(name); }

QStringList PrivateFolder::removeAbandoned(const QString &parent, const QString &prefix)
{
    QStringList removed;
    const QStringList names =
        QDir(parent).entryList({prefix + QLatin1Char('*')},
                               QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    if (names.isEmpty())
        return removed;
    const Descriptor parentFd(::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (parentFd.get() < 0)
        return removed;
    for (const QString &name : names) {
        const QString folder = platform::joinPath(parent, name);
        bool tried = false;
        if (removeIfAbandoned(parentFd.get(), QFile::encodeName(name), folder, tried)) {
            platform::logger().info(QStringLiteral("Se borró la carpeta abandonada \"%1\"").arg(folder));
            removed.append(folder);
        } else if (tried) {
            platform::logger().warning(QStringLiteral("No se pudo borrar la carpeta abandonada \"%1\"").arg(folder));
        }
    }
    return removed;
}

void PrivateFolder::setRemovalHookForTests(std::function<void(const QString &folder)> hook)
{
    removalHook() = std::move(hook);
}

} // namespace ziplayer
