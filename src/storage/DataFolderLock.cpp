#include "storage/DataFolderLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storage {

namespace {

// A real folder (not a link) that belongs to this user.
bool ownFolder(const QString &path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid();
}

// A folder only this user can enter: an existing real folder of the user's (not a link) has its
// access narrowed to the owner; anything else is refused.
bool ownerOnlyFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info = {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

qint64 pidIn(const QByteArray &text)
{
    // Only the first line's digits count; anything damaged reads as unknown.
    const QByteArray first = text.left(text.indexOf('\n')).trimmed();
    bool ok = false;
    const qint64 pid = first.toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

} // namespace

DataFolderLock::DataFolderLock(QString folder)
    : m_folder(QDir(folder).absolutePath())
{ }

DataFolderLock::~DataFolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the kernel's lock; the file stays for the next start
}

QString DataFolderLock::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

DataFolderLock::Result DataFolderLock::tryLock()
{
    if (isLocked())
        return Result::Acquired;
    m_ownerPid = 0;
    if (!QDir().mkpath(m_folder))
        return Result::Failed;
    const QByteArray path = QFile::encodeName(m_folder + QLatin1Char('/') + QLatin1String(kLockFileName));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Result::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            QByteArray text(64, '\0');
            const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
            m_ownerPid = got > 0 ? pidIn(text.left(got)) : 0;
        }
        ::close(fd);
        return error == EWOULDBLOCK ? Result::HeldByOther : Result::Failed;
    }
    // The owner's process id, for the message a later start prints; the lock itself is the kernel's.
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, pid.constData(), pid.size(), 0);
    m_fd = fd;
    return Result::Acquired;
}

QString DataFolderLock::runtimeFolder()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir::isAbsolutePath(base) || !ownFolder(base)) {
        // No runtime folder: one of the user's own in the shared temporary folder.
        base = QDir::tempPath() + QStringLiteral("/zelmor-runtime-") + QString::number(::geteuid());
        if (!ownerOnlyFolder(base))
            return {};
    }
    const QString folder = base + QStringLiteral("/zelmor");
    return ownerOnlyFolder(folder) ? folder : QString();
}

QString DataFolderLock::handoverName() const
{
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return {};
    const QByteArray digest = QCryptographicHash::hash(m_folder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder + QStringLiteral("/handover-") + QString::fromLatin1(digest.left(24));
}

} // namespace storage
