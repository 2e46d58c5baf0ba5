/*
 * Shares tinted icon textures among the nodes of a window. acquire finds or makes the window's
 * cache, then the entry for the shape, size, colour and atlas choice, and hands out a counted Ref.
 * The Refs own the cache and the registry only watches it through a weak pointer, so the cache
 * goes with its last Ref. Masks are kept apart from this, process-wide and without colour, so a
 * new tint needs no new drawing.
 */
#include "widgets/IconTextureCache.h"

#include <QHash>
#include <QMutex>
#include <QQuickWindow>
#include <QSGTexture>

namespace widgets {

namespace {

struct ShapeKey
{
    QString shape;
    int pixels = 0;
    QRgb color = 0;
    bool atlas = true;
    bool operator==(const ShapeKey &) const = default;
};

size_t qHash(const ShapeKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.shape, key.pixels, key.color, key.atlas);
}

// Masks of every window's icons; a handful of kilobytes each, dropped wholesale past the bound.
constexpr int kMaxMasks = 1024;

QImage mask(const QString &shape, int pixels, const std::function<QImage(int)> &draw)
{
    static QMutex lock;
    static QHash<ShapeKey, QImage> masks;
    // Colour 0 and the default atlas flag are the same for all masks, so one drawing serves every
    // tint and both texture kinds.
    const ShapeKey key{shape, pixels, 0};
    {
        QMutexLocker guard(&lock);
        const auto it = masks.constFind(key);
        if (it != masks.cend())
            return *it;
    }
    // Drawing happens outside the lock, so a slow shape holds up no other thread. Two threads may
    // draw the same mask; the later insert replaces an equal key.
    QImage drawn = draw(pixels);
    QMutexLocker guard(&lock);
    if (masks.size() >= kMaxMasks)
        masks.clear();
    masks.insert(key, drawn);
    return drawn;
}

QMutex &registryLock()
{
    static QMutex lock;
    return lock;
}

QHash<QQuickWindow *, std::weak_ptr<IconTextureCache>> &registry()
{
    static QHash<QQuickWindow *, std::weak_ptr<IconTextureCache>> caches;
    return caches;
}

} // namespace

struct IconTextureCache::Entry
{
    // Kept here as well as in the map, so release can remove an entry knowing only its pointer.
    ShapeKey key;
    QSGTexture *texture = nullptr;
    int refs = 0;
};

struct IconTextureCache::Entries
{
    QHash<ShapeKey, Entry *> byKey;
};

IconTextureCache::IconTextureCache(QQuickWindow *window)
    : m_window(window)
    , m_entries(std::make_unique<Entries>())
{ }

IconTextureCache::~IconTextureCache()
{
    // Every node let go before the cache could go; whatever is left belongs to nobody.
    for (Entry *entry : std::as_const(m_entries->byKey)) {
        delete entry->texture;
        delete entry;
    }
    QMutexLocker guard(&registryLock());
    const auto it = registry().constFind(m_window);
    // The slot may already hold a newer cache for the same window, made after this one's last Ref
    // went; that one has not expired and must stay.
    if (it != registry().cend() && it->expired())
        registry().erase(it);
}

IconTextureCache::Ref::Ref(Ref &&other) noexcept
    : m_cache(std::move(other.m_cache))
    , m_entry(std::exchange(other.m_entry, nullptr))
{ }

IconTextureCache::Ref &IconTextureCache::Ref::operator=(Ref &&other) noexcept
{
    // Without this check a self-assignment would release its own hold first.
    if (this != &other) {
        reset();
        m_cache = std::move(other.m_cache);
        m_entry = std::exchange(other.m_entry, nullptr);
    }
    return *this;
}

IconTextureCache::Ref::~Ref()
{
    reset();
}

void IconTextureCache::Ref::reset()
{
    // The entry goes back before the cache pointer is dropped, since that pointer may be the last
    // one and take the cache with it.
    if (m_cache && m_entry)
        m_cache->release(m_entry);
    m_entry = nullptr;
    m_cache.reset();
}

QSGTexture *IconTextureCache::Ref::texture() const
{
    return m_entry ? m_entry->texture : nullptr;
}

IconTextureCache::Ref IconTextureCache::acquire(QQuickWindow *window, const QString &shape, int pixels, QRgb color,
    const std::function<QImage(int)> &draw, bool atlas)
{
    Ref ref;
    if (!window || pixels <= 0)
        return ref;
    std::shared_ptr<IconTextureCache> cache;
    {
        QMutexLocker guard(&registryLock());
        // Makes an empty slot for an unknown window. The reference is used only under the lock, as
        // another insert could move the slots.
        auto &slot = registry()[window];
        cache = slot.lock();
        if (!cache) {
            cache = std::make_shared<IconTextureCache>(window);
            slot = cache;
        }
    }
    const ShapeKey key{shape, pixels, color, atlas};
    Entry *entry = cache->m_entries->byKey.value(key);
    if (!entry) {
        const QImage picture = tinted(mask(shape, pixels, draw), color);
        // Returning before an entry is stored means each entry in the map has a texture. A cache
        // made just for this call goes away with the local pointer and removes its slot.
        if (picture.isNull())
            return ref;
        QQuickWindow::CreateTextureOptions options = QQuickWindow::TextureHasAlphaChannel;
        if (atlas)
            options |= QQuickWindow::TextureCanUseAtlas;
        QSGTexture *texture = window->createTextureFromImage(picture, options);
        if (!texture)
            return ref;
        texture->setFiltering(QSGTexture::Linear);
        entry = new Entry{key, texture, 0};
        cache->m_entries->byKey.insert(key, entry);
    }
    // New entries start at 0, so the first holder and later ones are counted by the same line.
    ++entry->refs;
    ref.m_cache = std::move(cache);
    ref.m_entry = entry;
    return ref;
}

void IconTextureCache::release(Entry *entry)
{
    if (--entry->refs > 0)
        return;
    // The map entry is removed first, because its key is read from the object deleted below.
    m_entries->byKey.remove(entry->key);
    delete entry->texture;
    delete entry;
}

QImage IconTextureCache::tinted(const QImage &mask, QRgb color)
{
    if (mask.isNull())
        return {};
    QImage out = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const uint alpha = qAlpha(color);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Only the mask's alpha is read. Adding 127 rounds the division to nearest: a mask
            // alpha of 128 with a colour alpha of 128 gives 16511 / 255 = 64. The channels are
            // then scaled by that result, as the premultiplied format requires.
            const uint a = (qAlpha(line[x]) * alpha + 127) / 255;
            line[x] = qRgba(int((qRed(color) * a + 127) / 255), int((qGreen(color) * a + 127) / 255),
                int((qBlue(color) * a + 127) / 255), int(a));
        }
    }
    return out;
}

bool IconTextureCache::inAtlas(const Ref &ref)
{
    return ref.texture() && ref.texture()->isAtlasTexture();
}

int IconTextureCache::liveTextures(QQuickWindow *window)
{
    QMutexLocker guard(&registryLock());
    // value() is used because the index operator would add a slot for a window that has none.
    const auto cache = registry().value(window).lock();
    return cache ? int(cache->m_entries->byKey.size()) : 0;
}

} // namespace widgets
