/*
 * Builds the image sources of avatars: photos through the media cache, gradient discs through
 * AvatarDiscs. For a photo, source() makes the address absolute, turns the display size into a
 * decode width, picks a size variant from it and asks the cache for the source. One process-wide
 * object serves every engine, and setCache() has to supply a cache before photos have a source.
 */
#include "widgets/AvatarLook.h"

#include "services/media/MediaCache.h"
#include "widgets/AvatarDiscs.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <cmath>

namespace widgets {

AvatarLook *AvatarLook::instance()
{
    static AvatarLook *look = new AvatarLook;
    return look;
}

AvatarLook *AvatarLook::create(QQmlEngine *engine, QJSEngine *)
{
    AvatarDiscs::installOn(engine);
    // The object is shared between engines, so none of them may delete it.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

QString AvatarLook::photoAddress(const QString &address, int version, const QString &base)
{
    if (address.isEmpty())
        return {};
    QString url = address.startsWith(QLatin1String("http")) ? address : base + address;
    // Version 3 turns "a.jpg" into "a.jpg?v=3" and "a.jpg?s=1" into "a.jpg?s=1&v=3", so a new
    // version is a new address.
    if (version > 0)
        url += (url.contains(QLatin1Char('?')) ? QStringLiteral("&v=") : QStringLiteral("?v="))
            + QString::number(version);
    return url;
}

QUrl AvatarLook::discSource(const QString &css)
{
    return AvatarDiscs::sourceFor(css);
}

int AvatarLook::decodeWidth(double devicePixelRatio, double decodeSize)
{
    const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const double px = std::round(ratio * decodeSize);
    // A size of 48 at ratio 1.5 gives 72, which variantFor() maps to 160. Clamping before the cast
    // keeps huge products within int range.
    return int(std::clamp(px, 1.0, 4096.0));
}

int AvatarLook::variantFor(int decodeWidth)
{
    if (decodeWidth <= 160)
        return 160;
    if (decodeWidth <= 512)
        return 512;
    return 0;
}

void AvatarLook::setCache(services::MediaCache *cache)
{
    if (m_cache == cache)
        return;
    // Otherwise a replaced cache that still lives would go on raising generationChanged() here.
    QObject::disconnect(m_cleared);
    m_cache = cache;
    if (cache)
        m_cleared = connect(cache, &services::MediaCache::cleared, this, &AvatarLook::generationChanged);
    // Raised for the swap itself, so bindings that passed generation() are evaluated again with
    // the new cache.
    emit generationChanged();
}

QUrl AvatarLook::photoSource(
    const QString &address, int version, double devicePixelRatio, double decodeSize, int generation)
{
    Q_UNUSED(generation); // the cache's own generation is in the source
    return source(address, version, devicePixelRatio, decodeSize, false);
}

QUrl AvatarLook::discPhotoSource(
    const QString &address, int version, double devicePixelRatio, double decodeSize, int generation)
{
    Q_UNUSED(generation);
    return source(address, version, devicePixelRatio, decodeSize, true);
}

QUrl AvatarLook::source(const QString &address, int version, double devicePixelRatio, double decodeSize, bool disc)
{
    if (!m_cache)
        return {};
    // Relative photo paths belong to the host the cache fetches from.
    const QString url = photoAddress(address, version, m_cache->host().endpoint().baseUrl);
    if (url.isEmpty())
        return {};
    services::MediaImage image{url, std::nullopt, 1.0, disc};
    // Variant 0 leaves the size unset, which stands for the full image.
    if (const int variant = variantFor(decodeWidth(devicePixelRatio, decodeSize)); variant > 0)
        image.size = variant;
    return m_cache->imageSource(image);
}

} // namespace widgets
