/*
 * Keeps media in one flat folder and uses each file's modification time as its last use. The
 * constructor fills m_dir only once the folder exists; an empty m_dir turns the operations into
 * misses or no-ops. Names must pass isSafeName before pathOf turns them into paths. Reads refresh
 * the time that trimMediaCache sorts by, and writeMedia doesn't trim, so the size limit holds only
 * as often as a caller trims.
 */
#include "services/media/MediaStore.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace services {

Q_LOGGING_CATEGORY(lcMediaStore, "app.services.mediastore")

MediaStore::MediaStore(QString directory)
{
    if (directory.isEmpty())
        return;
    QDir dir(directory);
    if (!dir.exists() && !QDir().mkpath(directory))
        return;
    if (!QFileInfo(directory).isDir())
        return;
    QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Set last, so each early return above leaves the store disabled. The absolute form keeps it
    // in place if the working directory changes later.
    m_dir = QDir(directory).absolutePath();
}

QString MediaStore::defaultDirectory()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/talvik_media");
}

bool MediaStore::isSafeName(const QString &name)
{
    // With no separator and no ".." a name can't lead out of the folder, so pathOf may simply
    // append it. "a..b" is refused too.
    return !name.isEmpty() && name.size() <= 128 && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1String(".."))
        && !name.endsWith(QLatin1String(".part")); // partial files are never read as media
}

std::optional<QByteArray> MediaStore::readMedia(const QString &name) const
{
    if (m_dir.isEmpty() || !isSafeName(name))
        return std::nullopt;
    QFile file(pathOf(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // Without this, trimMediaCache would drop a file read often as early as one never read. The
    // result is ignored: the bytes are returned even if the time can't be set.
    file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime); // last use
    return bytes;
}

qint64 MediaStore::fileSize(const QString &name) const
{
    if (m_dir.isEmpty() || !isSafeName(name))
        return -1;
    const QFileInfo info(pathOf(name));
    return info.isFile() ? info.size() : -1;
}

bool MediaStore::removeMedia(const QString &name) const
{
    if (m_dir.isEmpty() || !isSafeName(name))
        return false;
    return QFile::remove(pathOf(name));
}

bool MediaStore::writeMedia(const QString &name, const QByteArray &bytes) const
{
    if (m_dir.isEmpty() || !isSafeName(name) || bytes.isEmpty())
        return false;
    // A unique partial name: two writers of one file never truncate each other's data.
    const QString part = pathOf(name) + QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate64(), 16)
        + QStringLiteral(".part");
    QFile file(part);
    QString error;
    // The bytes are flushed and synced before the rename below, so that a crash doesn't leave the
    // final name on a half-written file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = file.errorString();
    } else if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        error = file.errorString();
        file.close();
        QFile::remove(part);
    } else {
        file.close();
        // std::rename replaces an existing target in one step, where QFile::rename would refuse.
        // Both paths are in the same folder, so no copy is needed.
        if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(pathOf(name)).constData()) != 0) {
            error = QStringLiteral("rename failed");
            QFile::remove(part);
        }
    }
    if (!error.isEmpty()) {
        qCWarning(lcMediaStore).noquote().nospace() << "[MediaStore] write failed: " << error;
        return false;
    }
    return true;
}

void MediaStore::trimMediaCache(qint64 limit) const
{
    if (m_dir.isEmpty())
        return;
    QFileInfoList files = QDir(m_dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    qint64 total = 0;
    for (const QFileInfo &info : files)
        total += info.size();
    if (total <= limit)
        return;
    std::sort(files.begin(), files.end(),
        [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    // Oldest first, until the total fits: with limit 100 and files of 50, 40 and 30, one deletion
    // takes 120 to 70. A file that can't be removed stays in the total, so the next newer one is
    // tried.
    for (const QFileInfo &info : files) {
        if (total <= limit)
            break;
        if (QFile::remove(info.absoluteFilePath()))
            total -= info.size();
    }
}

QList<CachedMediaFile> MediaStore::listCachedMedia() const
{
    QList<CachedMediaFile> out;
    if (m_dir.isEmpty())
        return out;
    const QFileInfoList files = QDir(m_dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : files) {
        if (!info.fileName().endsWith(QLatin1String(".part")))
            out.push_back({info.fileName(), info.size()});
    }
    std::stable_sort(out.begin(), out.end(), [](const CachedMediaFile &a, const CachedMediaFile &b) {
        return a.size > b.size || (a.size == b.size && a.name < b.name);
    });
    return out;
}

void MediaStore::clearMediaCache() const
{
    if (m_dir.isEmpty())
        return;
    const QFileInfoList entries
        = QDir(m_dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : entries) {
        // A link to a directory also reports isDir; recursing into it would empty the folder it
        // points to, so only the link is removed.
        if (info.isDir() && !info.isSymLink())
            QDir(info.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(info.absoluteFilePath());
    }
}

qint64 MediaStore::cacheSizeBytes() const
{
    if (m_dir.isEmpty())
        return 0;
    qint64 total = 0;
    // Counts subfolders too, unlike trimMediaCache, which sees only files directly in the folder.
    QDirIterator it(m_dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

} // namespace services
