#pragma once

#include <QImage>
#include <QRgb>
#include <QString>

#include <functional>
#include <memory>

class QQuickWindow;
class QSGTexture;

namespace widgets {

// Icon pictures shared by every icon of a window that looks the same: one texture per shape, pixel size and
// colour, placed in the scene graph's atlas, so a screen of icons uploads each picture once and draws them in
// few batches. The shape is drawn once per process as a white mask and tinted per colour. Used from
// updatePaintNode on the window's render thread; a texture lives while an icon node holds it.
class IconTextureCache : public std::enable_shared_from_this<IconTextureCache>
{
public:
    struct Entry;

    // One node's hold on a texture; dropping it releases the texture when no other node uses it.
    class Ref
    {
    public:
        Ref() = default;
        Ref(Ref &&other) noexcept;
        Ref &operator=(Ref &&other) noexcept;
        Ref(const Ref &) = delete;
        Ref &operator=(const Ref &) = delete;
        ~Ref();
        QSGTexture *texture() const;

    private:
        friend class IconTextureCache;
        void reset();
        std::shared_ptr<IconTextureCache> m_cache;
        Entry *m_entry = nullptr;
    };

    // `shape` names the white mask `draw` makes at `pixels` × `pixels`; `color` is premultiplied into it.
    // Without `atlas` the picture gets a texture of its own (see SvgIcon::atlas).
    static Ref acquire(QQuickWindow *window, const QString &shape, int pixels, QRgb color,
        const std::function<QImage(int pixels)> &draw, bool atlas = true);

    // Whether the texture of `ref` lies in the scene graph's atlas (for tests).
    static bool inAtlas(const Ref &ref);

    // The mask tinted with a colour whose alpha scales the mask's (what an SVG paint opacity does to one shape).
    static QImage tinted(const QImage &mask, QRgb color);

    // Textures alive for this window (for tests).
    static int liveTextures(QQuickWindow *window);

    explicit IconTextureCache(QQuickWindow *window);
    ~IconTextureCache();

private:
    void release(Entry *entry);

    QQuickWindow *m_window;
    struct Entries;
    std::unique_ptr<Entries> m_entries;
};

} // namespace widgets
