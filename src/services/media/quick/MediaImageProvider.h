#pragma once

#include <QPointer>
#include <QQuickAsyncImageProvider>

namespace services {

class MediaCache;

// Serves the sources of MediaCache::imageSource ("image://media/<size>/<key>") to QML: the bytes come through
// the cache on the GUI thread, decoding and scaling run on a worker. Register it under the name "media":
// engine.addImageProvider("media", new MediaImageProvider(&cache)).
class MediaImageProvider : public QQuickAsyncImageProvider
{
public:
    static constexpr const char *kName = "media";

    explicit MediaImageProvider(MediaCache *cache);

    QQuickImageResponse *requestImageResponse(const QString &id, const QSize &requestedSize) override;

private:
    QPointer<MediaCache> m_cache;
};

} // namespace services
