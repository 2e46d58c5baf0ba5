#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace services {

// One listed store file.
struct CachedMediaFile
{
    QString name;
    qint64 size = 0;
    bool operator==(const CachedMediaFile &) const = default;
};

// The on-disk media store: one flat folder of cached files, written through a uniquely named ".part" file and a
// rename, so a reader sees either the old or the new complete file. The file's modification time is its last
// use. Nothing here fails its caller: an unsafe name, a missing folder or an I/O error means not cached on read
// and not stored on write. Safe to call from worker threads (it keeps no state besides the folder path).
class MediaStore
{
public:
    static constexpr qint64 kLimitBytes = 268435456; // 256 MiB

    // `directory` is created (private to the user) when missing; empty or uncreatable disables the store.
    explicit MediaStore(QString directory = defaultDirectory());

    // "talvik_media" in the user's own cache folder ($XDG_CACHE_HOME or ~/.cache), not the shared /tmp.
    static QString defaultDirectory();
    // 1 to 128 characters without "/", "\" or "..", not ending in ".part".
    static bool isSafeName(const QString &name);

    QString directory() const { return m_dir; }

    // The file's bytes (and it becomes the newest), or nothing.
    std::optional<QByteArray> readMedia(const QString &name) const;
    // The stored file's size, -1 when there is none.
    qint64 fileSize(const QString &name) const;
    // Stores the bytes under the name; false when nothing was stored.
    bool writeMedia(const QString &name, const QByteArray &bytes) const;
    // Deletes the stored file (a damaged one); false when there was none.
    bool removeMedia(const QString &name) const;
    // Deletes the least recently used files until the folder holds at most `limit` bytes.
    void trimMediaCache(qint64 limit = kLimitBytes) const;
    // Complete files, largest first.
    QList<CachedMediaFile> listCachedMedia() const;
    // Deletes everything inside the folder; the folder stays.
    void clearMediaCache() const;
    // Bytes of every file under the folder, partial files included.
    qint64 cacheSizeBytes() const;

private:
    QString pathOf(const QString &name) const { return m_dir + QLatin1Char('/') + name; }

    QString m_dir;
};

} // namespace services
