/*
 * Replaces files whole by filling a temporary file and renaming it over the target, with or
 * without forcing the data to disk. Both write variants share one routine, and a failure before
 * the rename completes removes the temporary file and leaves the old content in place.
 */
#include "storage/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace storage {

namespace {

QString errnoText(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

namespace {

// Best effort: a folder that cannot be opened or flushed is not reported to the caller.
void syncFolder(const QFileInfo &info)
{
    const QByteArray dir = QFile::encodeName(info.absolutePath());
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

QString writeFile(const QString &path, const QByteArray &data, bool synced)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("cannot create %1").arg(info.absolutePath());

    // The temporary name extends the target's full path, keeping both in one folder, because
    // rename cannot cross file systems.
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    // mkostemp creates the file exclusively (mode 0600) and fills in the X's with a name no one else has.
    QByteArray part = target + ".part-XXXXXX";
    const int fd = ::mkostemp(part.data(), O_CLOEXEC);
    if (fd < 0)
        return errnoText("open");

    qsizetype done = 0;
    // A write may take fewer bytes than asked: if 4096 of 10000 go out, the next round continues
    // at offset 4096.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // The text is built before close and unlink, as either may overwrite errno.
            const QString error = errnoText("write");
            ::close(fd);
            ::unlink(part.constData());
            return error;
        }
        done += n;
    }
    // Flushed before the rename; otherwise a power cut could leave the new name pointing at data
    // that never reached the disk.
    if (synced && ::fsync(fd) != 0) {
        const QString error = errnoText("fsync");
        ::close(fd);
        ::unlink(part.constData());
        return error;
    }
    ::close(fd);
    if (std::rename(part.constData(), target.constData()) != 0) {
        const QString error = errnoText("rename");
        ::unlink(part.constData());
        return error;
    }
    // The rename itself must survive a power cut too.
    if (synced)
        syncFolder(info);
    return {};
}

} // namespace

QString AtomicFile::write(const QString &path, const QByteArray &data)
{
    return writeFile(path, data, true);
}

QString AtomicFile::writeUnsynced(const QString &path, const QByteArray &data)
{
    return writeFile(path, data, false);
}

QString AtomicFile::sync(const QString &path)
{
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const int fd = ::open(target.constData(), O_RDONLY | O_CLOEXEC);
    // A file that does not exist has nothing to flush, so it counts as success.
    if (fd < 0)
        return errno == ENOENT ? QString() : errnoText("open");
    const bool flushed = ::fsync(fd) == 0;
    const QString error = flushed ? QString() : errnoText("fsync");
    ::close(fd);
    syncFolder(info);
    return error;
}

} // namespace storage
