/*
 * Writes an icon as a small SVG document, rasterises it in white and shows it as a textured
 * rectangle. Setters store the value and schedule an update; those that alter the outline also
 * clear m_shape, the cache key. updatePaintNode() rebuilds the key when needed and asks
 * IconTextureCache for a picture only if something differs from what its node holds. The colour is
 * passed beside the key, so a change of colour keeps it.
 */
#include "widgets/SvgIcon.h"

#include "widgets/IconTextureCache.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSvgRenderer>
#include <cmath>

namespace widgets {

namespace {

int channel(double fraction)
{
    // Half away from zero, then clamped.
    return std::clamp(int(std::round(fraction * 255.0)), 0, 255);
}

// Whole numbers get a decimal part: 2 becomes "2.0", while 1.8 stays "1.8".
QString decimal(double value)
{
    QString text = QString::number(value, 'g', 10);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Holds its picture in the window's icon cache while it shows it.
class IconNode : public QSGSimpleTextureNode
{
public:
    // What the node was last built from, compared with the item's values to skip the cache when
    // nothing changed.
    QString shape;
    int pixels = 0;
    QRgb color = 0;
    bool atlas = true;
    IconTextureCache::Ref picture;
};

} // namespace

SvgIcon::SvgIcon(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    setImplicitSize(m_size, m_size);
}

QString SvgIcon::hex(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return QStringLiteral("#%1%2%3")
        .arg(channel(rgb.redF()), 2, 16, QLatin1Char('0'))
        .arg(channel(rgb.greenF()), 2, 16, QLatin1Char('0'))
        .arg(channel(rgb.blueF()), 2, 16, QLatin1Char('0'));
}

QString SvgIcon::escapeAttribute(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Reads the source once and writes to another string, so the "&" of an entity just written is
    // not escaped again.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QStringLiteral("&amp;");
            break;
        case '<':
            out += QStringLiteral("&lt;");
            break;
        case '>':
            out += QStringLiteral("&gt;");
            break;
        case '"':
            out += QStringLiteral("&quot;");
            break;
        case '\'':
            out += QStringLiteral("&apos;");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QLatin1Char(' '); // control characters are not allowed in XML 1.0
            else
                out += c;
        }
    }
    return out;
}

QString SvgIcon::document(const IconStyle &style)
{
    const QString colour = hex(style.color);
    // Alpha is kept in 16 bits: three decimals give back what was asked for (0.5, not 0.5000076).
    const QString alpha = decimal(std::round(style.color.alphaF() * 1000.0) / 1000.0);
    // The colour goes to either the fill or the stroke, and its alpha to the matching opacity, as
    // "#rrggbb" has no place for it.
    const QString fill = style.filled ? colour : QStringLiteral("none");
    const QString fillOpacity = style.filled ? alpha : QStringLiteral("1");
    const QString stroke = style.filled ? QStringLiteral("none") : colour;
    const QString strokeOpacity = style.filled ? QStringLiteral("1") : alpha;
    // arg() with several strings replaces them in one pass, so a "%1" inside the path or viewBox
    // is not taken for a placeholder.
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%1\" fill=\"%2\" fill-opacity=\"%3\" "
                          "stroke=\"%4\" stroke-opacity=\"%5\" stroke-width=\"%6\" stroke-linecap=\"round\" "
                          "stroke-linejoin=\"round\"><path d=\"%7\"/></svg>")
        .arg(escapeAttribute(style.viewBox), fill, fillOpacity, stroke, strokeOpacity, decimal(style.strokeWidth),
            escapeAttribute(style.path));
}

void SvgIcon::changed(bool shape)
{
    if (shape)
        m_shape.clear();
    emit documentChanged();
    update();
}

void SvgIcon::setPath(const QString &path)
{
    if (m_style.path == path)
        return;
    m_style.path = path;
    changed(true);
}

// m_shape needs no clearing here: updatePaintNode() compares the scale. The document does not
// contain the size, so documentChanged is not emitted.
void SvgIcon::setSize(double size)
{
    if (m_size == size)
        return;
    m_size = size;
    setImplicitSize(size, size);
    emit sizeChanged();
    update();
}

void SvgIcon::setColor(const QColor &color)
{
    if (m_style.color == color)
        return;
    m_style.color = color;
    changed(false);
}

void SvgIcon::setStrokeWidth(double width)
{
    if (m_style.strokeWidth == width)
        return;
    m_style.strokeWidth = width;
    changed(true);
}

void SvgIcon::setFilled(bool filled)
{
    if (m_style.filled == filled)
        return;
    m_style.filled = filled;
    changed(true);
}

void SvgIcon::setAtlas(bool atlas)
{
    if (m_atlas == atlas)
        return;
    m_atlas = atlas;
    emit atlasChanged();
    update();
}

void SvgIcon::setViewBox(const QString &viewBox)
{
    if (m_style.viewBox == viewBox)
        return;
    m_style.viewBox = viewBox;
    changed(true);
}

// An invalid document gives a transparent image, not a null one. The drawing fills `scale` pixels,
// which can be a fraction less than the image's width.
QImage SvgIcon::mask(const IconStyle &style, double scale, int pixels)
{
    IconStyle white = style;
    white.color = Qt::white;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(document(white).toUtf8());
    if (!renderer.isValid())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, scale, scale));
    return image;
}

QSGNode *SvgIcon::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<IconNode *>(old);
    if (m_style.path.isEmpty() || m_size <= 0 || !window()) {
        // Returning null does not free the old node, so it is deleted here.
        delete node;
        return nullptr;
    }
    const double scale = m_size * window()->effectiveDevicePixelRatio();
    // Rounds up so no edge is cut, but ignores floating-point noise: 27.5 gives 28, and 36.0000001
    // gives 36, not 37.
    const int pixels = std::max(1, int(std::ceil(scale - 1e-6)));
    if (m_shape.isEmpty() || m_shapeScale != scale) {
        IconStyle white = m_style;
        white.color = Qt::white;
        m_shape = document(white) + QLatin1Char('@') + QString::number(scale, 'g', 10);
        m_shapeScale = scale;
    }
    const QString &shape = m_shape;
    const QRgb color = m_style.color.rgba();
    if (!node || node->shape != shape || node->pixels != pixels || node->color != color || node->atlas != m_atlas) {
        const IconStyle style = m_style;
        auto picture = IconTextureCache::acquire(
            window(), shape, pixels, color, [&](int side) { return mask(style, scale, side); }, m_atlas);
        if (!picture.texture()) {
            delete node;
            return nullptr;
        }
        if (!node) {
            node = new IconNode;
            node->setOwnsTexture(false);
            node->setFiltering(QSGTexture::Linear);
        }
        // The node points at the new texture before the next line replaces the reference to the
        // old picture.
        node->setTexture(picture.texture());
        node->picture = std::move(picture);
        node->shape = shape;
        node->pixels = pixels;
        node->color = color;
        node->atlas = m_atlas;
        m_drawnInAtlas = IconTextureCache::inAtlas(node->picture);
    }
    // Keeps one texel on one device pixel: size 22 at a ratio of 1.25 has a scale of 27.5 and 28
    // pixels, so the side is 22.4. Centring uses m_size, leaving the extra strip at the right and
    // bottom.
    const double side = pixels * m_size / scale;
    node->setRect(QRectF((width() - m_size) / 2, (height() - m_size) / 2, side, side));
    return node;
}

void SvgIcon::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The offset that centres the icon depends on the item's size, not on its position.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

void SvgIcon::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    // The ratio is part of the scale, so the key and the picture are made again.
    if (change == ItemDevicePixelRatioHasChanged)
        update();
}

} // namespace widgets
