#pragma once

#include "theme/ThemeTokens.h"

#include <QImage>
#include <QQuickItem>
#include <QtQmlIntegration>
#include <vector>

namespace widgets {

// A square-cornered wallpaper: the tokens' base gradient and glows as a picture of the item's pixel size, made
// once per look and size and drawn 1:1 on every frame. The software renderer stretched a coarse texture over
// the window on each frame, most of a frame at full HD. A theme switch shows the two wallpapers cross-fading:
// each of them is made once, the one switched to off the window's thread, and the frames between only change the
// upper one's opacity.
class WallpaperFill : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(theme::ThemeTokens tokens READ tokens WRITE setTokens NOTIFY tokensChanged)
public:
    explicit WallpaperFill(QQuickItem *parent = nullptr);

    theme::ThemeTokens tokens() const { return m_tokens; }
    void setTokens(const theme::ThemeTokens &tokens);

    // The gradients and glows hold no detail finer than this many pixels each way: they are painted that much
    // smaller and stretched once, into the picture.
    static constexpr int kTexelPixels = 4;

    // The picture of one wallpaper at a pixel size, as this item draws it.
    static QImage picture(const theme::ThemeTokens::WallPicture &wall, QSize pixels);

    // How many pictures were made so far: a frame of a switch makes none.
    int picturesMade() const { return m_made; }

signals:
    void tokensChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void updatePolish() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    struct Layer
    {
        theme::ThemeTokens::WallPicture wall;
        QSize pixels;
        quint64 id = 0;
        QImage image; // until the scene graph has taken it into a texture
        bool ready = false; // made (an upper picture is made off the window's thread)
    };

    QSize pixelSize() const;
    void refresh();
    void makeLater(const Layer &layer);

    theme::ThemeTokens m_tokens;
    std::vector<Layer> m_layers; // the lower, drawn opaque, then the upper at m_upperOpacity
    double m_upperOpacity = 0;
    quint64 m_nextId = 1;
    int m_made = 0;
};

} // namespace widgets
