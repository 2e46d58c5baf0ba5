#pragma once

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QtQmlIntegration>

class QSGGeometry;

namespace widgets {

// An opaque base colour with one radial glow over it: the glow's colour at its centre, fading linearly to
// nothing at `glowRadius` (a radial gradient from `glowColor` to transparent, padded). It is drawn as a few
// dozen large vertex-coloured triangles drawn without blending: under software GL a frame of a small animation
// elsewhere redraws the whole window, and a gradient shader or a texture over the disc cost more per frame than
// interpolated colours (each edge between triangles costs as well). With `fillsWindow` the base is the window's
// own colour, which clears each frame at no cost, and only the glow's disc is drawn: the item sets it while it
// is in the window and gives the previous one back when it leaves.
class GlowBackdrop : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor glowColor READ glowColor WRITE setGlowColor NOTIFY changed)
    Q_PROPERTY(QPointF glowCenter READ glowCenter WRITE setGlowCenter NOTIFY changed)
    Q_PROPERTY(double glowRadius READ glowRadius WRITE setGlowRadius NOTIFY changed)
    Q_PROPERTY(bool fillsWindow READ fillsWindow WRITE setFillsWindow NOTIFY changed)
public:
    // Around the glow. The rim is the base colour, so the chords show no edge; across a segment the shading
    // falls short of the glow by at most 1 - cos(pi / kSegments) of its strength, under 1%: a level or less.
    static constexpr int kSegments = 24;

    explicit GlowBackdrop(QQuickItem *parent = nullptr);
    ~GlowBackdrop() override;

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor glowColor() const { return m_glowColor; }
    void setGlowColor(const QColor &color);
    QPointF glowCenter() const { return m_glowCenter; }
    void setGlowCenter(const QPointF &center);
    double glowRadius() const { return m_glowRadius; }
    void setGlowRadius(double radius);
    bool fillsWindow() const { return m_fillsWindow; }
    void setFillsWindow(bool fills);

    // The opaque colour at a point: the glow composited over the base.
    static QColor colorAt(const QColor &base, const QColor &glow, QPointF center, double radius, QPointF at);
    // The triangles of a box of `size`, each vertex in its opaque colour; the ring of the base colour around the
    // glow (left out when `ring` is false) reaches past the box.
    static QSGGeometry *mesh(
        QSizeF size, const QColor &base, const QColor &glow, QPointF center, double radius, bool ring = true);

signals:
    void changed();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void setChanged();
    void holdWindow(QQuickWindow *window);

    QColor m_color = Qt::black;
    QColor m_glowColor = Qt::transparent;
    QPointF m_glowCenter;
    double m_glowRadius = 0;
    bool m_dirty = true;
    bool m_fillsWindow = false;
    QPointer<QQuickWindow> m_held; // the window whose colour is the base, and the colour it had before
    QColor m_heldBefore;
};

} // namespace widgets
