#include "services/media/MediaCache.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

namespace services {

namespace detail {

// A waiter for a download slot.
class MediaLatch : public QObject
{
    Q_OBJECT
public:
    bool open = false;
signals:
    void opened();
};

// The shared result of one download.
class MediaPending : public QObject
{
    Q_OBJECT
public:
    std::optional<Result<QByteArray>> result;
signals:
    void done();
};

} // namespace detail

using detail::MediaLatch;
using detail::MediaPending;

namespace {

Result<QByteArray> fetchFailure(const QString &address, int status, Status kind = Status::NotFound)
{
    return Result<QByteArray>::failure(
        kind, QStringLiteral("MediaFetchException(%1): %2").arg(status).arg(address), status);
}

const QLatin1String kSourcePrefix("image://media/");

} // namespace

MediaCache::MediaCache(MediaHost host, std::shared_ptr<MediaStore> store, QObject *parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_store(std::move(store))
{ }

MediaCache::~MediaCache()
{
    m_trim.waitForFinished(); // local disk only
}

QString MediaCache::cacheKey(const QString &address) const
{
    const QString abs = m_host.absoluteUploadUrl(address);
    const QUrl url(abs);
    if (!m_host.endpoint().isServiceUrl(url))
        return {};
    const QString key = mediaCacheKeyOf(abs);
    return key.isEmpty() ? QString() : url.host().toLower() + QLatin1Char('+') + key;
}

QString MediaCache::fileNameFor(const QString &key)
{
    QString name = key;
    return name.replace(QLatin1Char('@'), QLatin1String("_v"));
}

QString MediaCache::resolvedUrl(const MediaImage &image) const
{
    const QString abs = m_host.absoluteUploadUrl(image.url);
    return image.size ? mediaVariantUrl(abs, *image.size) : abs;
}

QString MediaCache::cacheKey(const MediaImage &image) const
{
    const QString resolved = resolvedUrl(image);
    const QString key = cacheKey(resolved);
    return key.isEmpty() ? image.url : key;
}

namespace {

// The addresses behind image source ids, by cache key. The ids belong to the process, not to one cache: the
// avatar look is shared by every window, so an id made through one window's cache reaches another window's
// provider (a popped-out chat, a second account's window). Used on the GUI thread only.
QHash<QString, QString> &sourceUrls()
{
    static QHash<QString, QString> urls;
    return urls;
}

} // namespace

QUrl MediaCache::imageSource(const MediaImage &image)
{
    QString size = QString::number(image.size.value_or(0));
    if (image.disc)
        size += QLatin1Char('d');
    if (m_generation > 0)
        size += QLatin1Char('.') + QString::number(m_generation);
    const QString key = cacheKey(resolvedUrl(image));
    if (key.isEmpty()) {
        // Not cacheable: the address travels in the source itself.
        return QUrl(
            kSourcePrefix + size + QStringLiteral("/~") + QString::fromLatin1(QUrl::toPercentEncoding(image.url)));
    }
    sourceUrls().insert(key, image.url);
    return QUrl(kSourcePrefix + size + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(key)));
}

std::optional<MediaImage> MediaCache::imageForSourceId(const QString &id) const
{
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    if (slash <= 0)
        return std::nullopt;
    bool ok = false;
    QString head = id.left(slash).section(QLatin1Char('.'), 0, 0); // the generation is not needed
    const bool disc = head.endsWith(QLatin1Char('d'));
    if (disc)
        head.chop(1);
    const int size = head.toInt(&ok);
    if (!ok)
        return std::nullopt;
    const QString rest = QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8());
    MediaImage image;
    image.disc = disc;
    if (size > 0)
        image.size = size;
    if (rest.startsWith(QLatin1Char('~'))) {
        image.url = rest.mid(1);
        return image;
    }
    const auto it = sourceUrls().constFind(rest);
    if (it == sourceUrls().cend())
        return std::nullopt;
    image.url = *it;
    return image;
}

QCoro::Task<Result<QByteArray>> MediaCache::bytes(QString address)
{
    QPointer self(this);
    auto first = co_await fetch(address);
    // Gone meanwhile (its window closed): no second try through it.
    if (first.ok() || !self)
        co_return first;
    const auto original = originalMediaUrl(address);
    if (original && *original != address)
        co_return co_await fetch(*original);
    co_return first;
}

void MediaCache::forgetStored(const QString &address)
{
    QStringList addresses{address};
    if (const auto original = originalMediaUrl(address); original && *original != address)
        addresses << *original;
    for (const QString &each : addresses) {
        const QString key = cacheKey(m_host.absoluteUploadUrl(each));
        if (!key.isEmpty())
            m_store->removeMedia(fileNameFor(key));
    }
}

QCoro::Task<> MediaCache::clear()
{
    auto store = m_store;
    QPointer self(this);
    auto future = QtConcurrent::run([store] { store->clearMediaCache(); });
    co_await future;
    if (!self)
        co_return;
    ++m_generation;
    emit cleared();
}

QCoro::Task<qint64> MediaCache::cacheSizeBytes()
{
    auto store = m_store;
    auto future = QtConcurrent::run([store] { return store->cacheSizeBytes(); });
    co_return co_await future;
}

QCoro::Task<QList<CachedMediaFile>> MediaCache::listCachedMedia()
{
    auto store = m_store;
    auto future = QtConcurrent::run([store] { return store->listCachedMedia(); });
    co_return co_await future;
}

QCoro::Task<Result<QByteArray>> MediaCache::fetch(QString address)
{
    const QString key = cacheKey(address);
    if (key.isEmpty())
        co_return co_await load(address, false);
    if (const auto it = m_inflight.constFind(key); it != m_inflight.cend()) {
        const std::shared_ptr<MediaPending> pending = *it;
        if (!pending->result)
            co_await qCoro(pending.get(), &MediaPending::done);
        auto copy = *pending->result;
        co_return copy;
    }
    auto pending = std::make_shared<MediaPending>();
    m_inflight.insert(key, pending);
    QPointer self(this);
    auto result = co_await load(address, false);
    pending->result = result;
    if (self && m_inflight.value(key) == pending)
        m_inflight.remove(key);
    emit pending->done();
    co_return result;
}

QCoro::Task<Result<QByteArray>> MediaCache::load(QString address, bool retried)
{
    // A window closing while a read, a download or a write is under way takes this cache with it: what comes
    // back after that touches nothing of it.
    QPointer self(this);
    const auto gone = [] { return Result<QByteArray>::failure(Status::Offline, QStringLiteral("media cache closed")); };
    const QString abs = m_host.absoluteUploadUrl(address);
    if (!m_host.endpoint().isServiceUrl(QUrl(abs)))
        co_return fetchFailure(abs, 0, Status::InvalidInput); // only the service host's files are fetched
    const QString key = cacheKey(abs);
    if (!key.isEmpty()) {
        // Small files (avatars, thumbnails) are read in place, which keeps a hit fast; big ones on a worker.
        const QString name = fileNameFor(key);
        std::optional<QByteArray> stored;
        if (m_store->fileSize(name) <= kReadInPlaceBytes) {
            stored = m_store->readMedia(name);
        } else {
            auto store = m_store;
            auto read = QtConcurrent::run([store, name] { return store->readMedia(name); });
            stored = co_await read;
            if (!self)
                co_return gone();
        }
        if (stored && !stored->isEmpty())
            co_return Result<QByteArray>::success(*stored);
    }
    // An address without a fresh signature would only be answered 403: it is signed before it goes out, so a
    // picture costs the one request of its signed address (and the signing) rather than a refusal on top.
    if (!retried && m_host.mediaUrlStale(address)) {
        const QString fresh = co_await m_host.freshMediaUrl(address);
        if (!self)
            co_return gone();
        if (!fresh.isEmpty() && fresh != address)
            co_return co_await load(fresh, true);
    }

    co_await acquire();
    if (!self)
        co_return gone();
    const HttpsEndpoint &ep = m_host.endpoint();
    ReplyPtr reply(ep.network->get(ep.request(QUrl(abs)))); // a redirect to another host is refused
    capReplySize(reply.get(), ep.maxDownloadBytes);
    co_await replyFinished(reply.get());
    const int status = httpStatus(reply.get());
    const bool complete = reply->error() == QNetworkReply::NoError;
    const bool tooLarge = overCap(reply.get());
    const QByteArray body = status == 200 && complete ? reply->readAll() : QByteArray();
    const QString transportError = status == 0 ? networkErrorText(reply.get()) : QString();
    reply.reset();
    if (!self)
        co_return gone();
    release();

    if (tooLarge)
        co_return fetchFailure(abs, status, Status::Refused); // longer than any service file: never stored
    if (status == 0)
        co_return Result<QByteArray>::failure(Status::Offline, transportError);
    if (status == 403) {
        if (!retried) {
            const QString fresh = co_await m_host.freshMediaUrl(address);
            if (!self)
                co_return gone();
            if (!fresh.isEmpty() && fresh != address)
                co_return co_await load(fresh, true);
        }
        if (m_onForbidden)
            QMetaObject::invokeMethod(this, m_onForbidden, Qt::QueuedConnection);
        co_return fetchFailure(abs, 403, Status::PermissionDenied);
    }
    if (status == 200 && !complete)
        co_return fetchFailure(abs, 0, Status::Offline); // cut short or timed out: never stored
    if (status != 200)
        co_return fetchFailure(abs, status);
    if (!key.isEmpty() && !body.isEmpty()) {
        auto store = m_store;
        const QString name = fileNameFor(key);
        auto write = QtConcurrent::run([store, name, body] { return store->writeMedia(name, body); });
        co_await write;
        if (!self)
            co_return Result<QByteArray>::success(body);
        noteWrite();
    }
    co_return Result<QByteArray>::success(body);
}

void MediaCache::noteWrite()
{
    if (++m_writes < kTrimEveryWrites)
        return;
    m_writes = 0;
    if (m_trim.isRunning())
        return;
    auto store = m_store;
    m_trim = QtConcurrent::run([store] { store->trimMediaCache(); });
}

QCoro::Task<> MediaCache::acquire()
{
    if (m_active < kMaxDownloads) {
        ++m_active;
        co_return;
    }
    auto latch = std::make_shared<MediaLatch>();
    m_waiters.push_back(latch);
    if (!latch->open)
        co_await qCoro(latch.get(), &MediaLatch::opened);
}

void MediaCache::release()
{
    if (m_waiters.empty()) {
        --m_active;
        return;
    }
    // The slot passes to the oldest waiter; the count stays.
    const std::shared_ptr<MediaLatch> next = m_waiters.front();
    m_waiters.pop_front();
    next->open = true;
    emit next->opened();
}

} // namespace services

#include "MediaCache.moc"
