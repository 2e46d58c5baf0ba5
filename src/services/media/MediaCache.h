#pragma once

#include "services/media/MediaHost.h"
#include "services/media/MediaImage.h"
#include "services/media/MediaStore.h"
#include "services/result/Result.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>

namespace services {

namespace detail {
class MediaLatch;
class MediaPending;
} // namespace detail

// The download cache of server media for one window: the disk first, at most 8 downloads at a time (later ones
// wait in arrival order), one download per key however many ask, one re-sign on 403, and a size variant that
// is not there falls back to the full-size file. Only files of the service host (over HTTPS, or "/media/"
// paths) are fetched, and a redirect off its origin is refused; a download that fails, stalls, arrives cut
// short or grows past the endpoint's size cap never lands on disk.
// Lives on the GUI thread and must outlive the downloads it runs.
class MediaCache : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxDownloads = 8;
    static constexpr int kTrimEveryWrites = 50;
    static constexpr qint64 kReadInPlaceBytes = 512 * 1024;

    MediaCache(MediaHost host, std::shared_ptr<MediaStore> store, QObject *parent = nullptr);
    ~MediaCache() override;

    // The file's bytes. A failure carries the HTTP status in `code` (0 for an empty body or a refused address)
    // and "MediaFetchException(<status>): <address>" as its message.
    QCoro::Task<Result<QByteArray>> bytes(QString address);
    // Drops the stored copy of the file (and of its original) that could not be read as what it should be, so
    // the next bytes() fetches it again.
    void forgetStored(const QString &address);
    // Empties the store and starts a new generation of image sources, so the toolkit's image cache (which
    // keeps decoded pictures by source) holds nothing the views still show; emits cleared().
    QCoro::Task<> clear();
    // Raised by every clear(); part of every image source.
    int generation() const { return m_generation; }
    // The settings page's figures, gathered on a worker: total bytes (partial files included) and the files.
    QCoro::Task<qint64> cacheSizeBytes();
    QCoro::Task<QList<CachedMediaFile>> listCachedMedia();

    // Called (detached) when a download ends with a 403 that re-signing did not cure.
    void setOnForbidden(std::function<void()> onForbidden) { m_onForbidden = std::move(onForbidden); }

    // The key of an address: the service host, "+", then mediaCacheKeyOf; empty for any other host.
    QString cacheKey(const QString &address) const;
    // The store file name of a key ("@" becomes "_v").
    static QString fileNameFor(const QString &key);

    // A MediaImage's address with its variant, and its key (the address itself when it has none).
    QString resolvedUrl(const MediaImage &image) const;
    QString cacheKey(const MediaImage &image) const;
    // The QML source "image://media/<size>/<key>" of an image ("<size>.<generation>" after a clear, "d" after
    // the size for a disc); equal for equal keys within a generation. The address behind a key is remembered
    // (the latest one wins) for the image provider.
    QUrl imageSource(const MediaImage &image);
    // The image a source id (the part after "image://media/") names, or nothing.
    std::optional<MediaImage> imageForSourceId(const QString &id) const;

    const MediaHost &host() const { return m_host; }
    const std::shared_ptr<MediaStore> &store() const { return m_store; }
    int activeDownloads() const { return m_active; }
signals:
    void cleared();

public:
    int waitingDownloads() const { return int(m_waiters.size()); }

private:
    QCoro::Task<Result<QByteArray>> fetch(QString address);
    QCoro::Task<Result<QByteArray>> load(QString address, bool retried);
    QCoro::Task<> acquire();
    void release();
    void noteWrite();

    MediaHost m_host;
    std::shared_ptr<MediaStore> m_store;
    std::function<void()> m_onForbidden;
    int m_active = 0;
    std::deque<std::shared_ptr<detail::MediaLatch>> m_waiters;
    QHash<QString, std::shared_ptr<detail::MediaPending>> m_inflight;
    int m_writes = 0;
    int m_generation = 0;
    QFuture<void> m_trim;
};

} // namespace services
