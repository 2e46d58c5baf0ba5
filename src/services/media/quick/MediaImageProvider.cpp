#include "services/media/quick/MediaImageProvider.h"

#include "services/media/MediaCache.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QQuickTextureFactory>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace services {

namespace {

// What a response and the GUI-thread work share: the response may be deleted (on the loader thread) while the
// work runs, so the work only reaches it through this, under the lock.
struct ResponseState
{
    QMutex lock;
    class MediaImageResponse *response = nullptr;
    QImage image;
    QString error;
};

class MediaImageResponse : public QQuickImageResponse
{
public:
    explicit MediaImageResponse(std::shared_ptr<ResponseState> state)
        : m_state(std::move(state))
    {
        QMutexLocker locker(&m_state->lock);
        m_state->response = this;
    }
    ~MediaImageResponse() override
    {
        QMutexLocker locker(&m_state->lock);
        m_state->response = nullptr;
    }
    QQuickTextureFactory *textureFactory() const override
    {
        QMutexLocker locker(&m_state->lock);
        return QQuickTextureFactory::textureFactoryForImage(m_state->image);
    }
    QString errorString() const override
    {
        QMutexLocker locker(&m_state->lock);
        return m_state->error;
    }

    // Called on the GUI thread when the work is done.
    static void finish(const std::shared_ptr<ResponseState> &state, QImage image, QString error)
    {
        QMutexLocker locker(&state->lock);
        state->image = std::move(image);
        state->error = std::move(error);
        if (state->response)
            emit state->response->finished();
    }

private:
    std::shared_ptr<ResponseState> m_state;
};

QCoro::Task<> load(QPointer<MediaCache> cache, QString id, QSize requested, std::shared_ptr<ResponseState> state)
{
    if (!cache) {
        MediaImageResponse::finish(state, {}, QStringLiteral("no media cache"));
        co_return;
    }
    const auto image = cache->imageForSourceId(id);
    if (!image) {
        MediaImageResponse::finish(state, {}, QStringLiteral("unknown image"));
        co_return;
    }
    const QString resolved = cache->resolvedUrl(*image);
    const bool disc = image->disc;
    // A stored copy that does not decode (a damaged file) is dropped and fetched once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto bytes = co_await cache->bytes(resolved);
        if (!bytes.ok() || bytes.value->isEmpty()) {
            // QML prints this; the address may carry a signature, so it stays out.
            MediaImageResponse::finish(
                state, {}, QStringLiteral("MediaFetchException(%1)").arg(bytes.ok() ? 0 : bytes.code));
            co_return;
        }
        const QByteArray data = *bytes.value;
        auto decoded = QtConcurrent::run([data, requested, disc] {
            QImage picture = decodeMediaImage(data, requested);
            return disc ? mediaDisc(picture) : picture;
        });
        QImage result = co_await decoded;
        if (!result.isNull()) {
            MediaImageResponse::finish(state, std::move(result), QString());
            co_return;
        }
        if (!cache)
            break;
        cache->forgetStored(resolved);
    }
    MediaImageResponse::finish(state, {}, QStringLiteral("undecodable image"));
}

} // namespace

MediaImageProvider::MediaImageProvider(MediaCache *cache)
    : m_cache(cache)
{ }

QQuickImageResponse *MediaImageProvider::requestImageResponse(const QString &id, const QSize &requestedSize)
{
    auto state = std::make_shared<ResponseState>();
    auto *response = new MediaImageResponse(state);
    // The cache lives on the GUI thread; this runs on the image loader's thread.
    QPointer<MediaCache> cache = m_cache;
    QObject *context = cache ? static_cast<QObject *>(cache.data()) : static_cast<QObject *>(response);
    QMetaObject::invokeMethod(
        context, [cache, id, requestedSize, state] { load(cache, id, requestedSize, state); }, Qt::QueuedConnection);
    return response;
}

} // namespace services
