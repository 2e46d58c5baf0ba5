/*
 * Paints wallpapers into images during polish and shows them as scene graph textures, one alone or
 * two stacked while a theme switch blends. Changes of look, size, visibility, window or pixel
 * ratio go through refresh() to updatePolish(), which reuses or makes layers, and update() then
 * leads to updatePaintNode(). Layer ids link the two sides: m_layers lists the wanted pictures,
 * and the node keeps a texture for each id.
 */
#include "widgets/WallpaperFill.h"

#include "widgets/GradientFill.h"

#include <QFutureWatcher>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGTexture>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <map>

namespace widgets {

namespace {

// The item's node: the lower picture, and the upper one under an opacity node; each picture's texture kept by
// the id of its layer while the layer lasts.
class WallNode : public QSGNode
{
public:
    // The opacity node is a member, so Qt must not delete it as a child of this node.
    WallNode() { m_opacity.setFlag(QSGNode::OwnedByParent, false); }
    ~WallNode() override
    {
        // The image nodes are not owned by their parents either: the map is their one owner, and
        // detaching them first leaves each to be deleted once.
        removeAllChildNodes();
        m_opacity.removeAllChildNodes();
        for (auto &[id, node] : m_images)
            delete node;
    }

    QSGOpacityNode m_opacity;
    std::map<quint64, QSGImageNode *> m_images;
};

} // namespace

WallpaperFill::WallpaperFill(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

void WallpaperFill::setTokens(const theme::ThemeTokens &tokens)
{
    if (m_tokens == tokens)
        return;
    m_tokens = tokens;
    emit tokensChanged();
    refresh();
}

void WallpaperFill::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move keeps the picture, which depends on size and not on position.
    if (newGeometry.size() != oldGeometry.size())
        refresh();
}

void WallpaperFill::itemChange(ItemChange change, const ItemChangeData &data)
{
    QQuickItem::itemChange(change, data);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        refresh();
}

QSize WallpaperFill::pixelSize() const
{
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up so that a fractional scale does not leave the picture short: 101 units at 1.25
    // are 126.25, giving 127 pixels.
    return {int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))};
}

void WallpaperFill::refresh()
{
    // Made on the next polish: a hidden item makes nothing until it shows.
    if (isVisible() && window())
        polish();
}

// Uses no item state, so a worker thread can run it as well. The size must not be empty, since the
// scale divides by it.
QImage WallpaperFill::picture(const theme::ThemeTokens::WallPicture &wall, QSize pixels)
{
    // Rounded up and at least 1: 1921x1080 pixels become 481x270.
    const QSize coarse(std::max(1, int(std::ceil(double(pixels.width()) / kTexelPixels))),
        std::max(1, int(std::ceil(double(pixels.height()) / kTexelPixels))));
    QImage small(coarse, QImage::Format_RGB32);
    small.fill(Qt::black);
    {
        QPainter painter(&small);
        painter.setRenderHint(QPainter::Antialiasing);
        // The real ratio, 481/1921 in that example rather than a flat quarter, lets the gradients
        // be laid out in full-size coordinates and still fill the small image exactly.
        painter.scale(double(coarse.width()) / pixels.width(), double(coarse.height()) / pixels.height());
        const QRectF box(0, 0, pixels.width(), pixels.height());
        GradientFill::fillLinear(&painter, box, wall.base, 0);
        GradientFill::fillGlows(&painter, box, wall.layers);
    }
    QImage full(pixels, QImage::Format_RGB32);
    QPainter painter(&full);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The new image starts uninitialised, so the stretched picture must replace its pixels, not
    // blend with them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), small, QRectF(small.rect()));
    return full;
}

void WallpaperFill::updatePolish()
{
    const QSize pixels = pixelSize();
    if (pixels.isEmpty() || !isVisible())
        return;
    const theme::ThemeTokens::WallBlend *blend = m_tokens.wallBlend();
    std::vector<theme::ThemeTokens::WallPicture> wanted;
    if (blend)
        wanted = {blend->from, blend->to};
    else
        wanted = {m_tokens.wallPicture()};
    std::vector<Layer> layers;
    for (const theme::ThemeTokens::WallPicture &wall : wanted) {
        // Matching by look and size carries pictures through a switch from A to B: A is reused as
        // the lower one while B is made, and at the end B is reused as the only one.
        auto kept = std::find_if(m_layers.begin(), m_layers.end(),
            [&](const Layer &layer) { return layer.pixels == pixels && layer.wall == wall; });
        if (kept != m_layers.end()) {
            layers.push_back(std::move(*kept));
            m_layers.erase(kept);
        } else {
            // Ids are not reused, so a texture found by id belongs to this very look and size.
            layers.push_back(Layer{wall, pixels, m_nextId++, QImage(), false});
            ++m_made;
            // The picture switched to fades in from nothing: it can come a frame or two late, made elsewhere.
            if (layers.size() > 1) {
                makeLater(layers.back());
                continue;
            }
        }
        // The lower one shows at once: the first show, a new size, the end of a switch.
        if (!layers.back().ready) {
            // A reused layer whose worker has not delivered yet also gets its picture here;
            // makeLater() then drops the late result.
            layers.back().image = picture(wall, pixels);
            layers.back().ready = true;
        }
    }
    m_layers = std::move(layers);
    m_upperOpacity = blend ? std::clamp(blend->t, 0.0, 1.0) : 0.0;
    update();
}

void WallpaperFill::makeLater(const Layer &layer)
{
    auto *watcher = new QFutureWatcher<QImage>(this);
    // The layer is looked up by id because m_layers may have been rebuilt since. The watcher is a
    // child of the item, so destroying the item also ends this callback.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, id = layer.id] {
        watcher->deleteLater();
        auto it = std::find_if(m_layers.begin(), m_layers.end(), [id](const Layer &l) { return l.id == id; });
        if (it == m_layers.end() || it->ready)
            return; // no longer wanted, or made here meanwhile
        it->image = watcher->result();
        it->ready = true;
        update();
    });
    // The worker gets copies, so it does not depend on the layer or the item outliving it.
    watcher->setFuture(QtConcurrent::run([wall = layer.wall, pixels = layer.pixels] { return picture(wall, pixels); }));
}

QSGNode *WallpaperFill::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (m_layers.empty() || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    auto *node = static_cast<WallNode *>(old);
    if (!node)
        node = new WallNode;
    // The tree is put together anew each time, without deleting image nodes: when a switch ends,
    // the upper picture moves out of the opacity node and keeps its texture.
    node->removeAllChildNodes();
    node->m_opacity.removeAllChildNodes();
    std::map<quint64, QSGImageNode *> images;
    const QRectF rect(0, 0, width(), height());
    for (Layer &layer : m_layers) {
        if (!layer.ready)
            continue;
        QSGImageNode *image = nullptr;
        if (auto it = node->m_images.find(layer.id); it != node->m_images.end()) {
            image = it->second;
            // Taking wanted nodes out of the old map leaves only the outdated ones, which are
            // deleted after the loop.
            node->m_images.erase(it);
        } else {
            image = window()->createImageNode();
            image->setOwnsTexture(true);
            image->setFiltering(QSGTexture::Linear);
            image->setFlag(QSGNode::OwnedByParent, false);
            // A scene graph made anew (the window hidden and shown) has lost the texture: the picture again.
            image->setTexture(window()->createTextureFromImage(
                layer.image.isNull() ? picture(layer.wall, layer.pixels) : layer.image));
            layer.image = QImage(); // the texture holds it now
        }
        image->setRect(rect);
        images.emplace(layer.id, image);
        if (&layer == &m_layers.front())
            node->appendChildNode(image);
        else
            node->m_opacity.appendChildNode(image);
    }
    for (auto &[id, image] : node->m_images)
        delete image;
    node->m_images = std::move(images);
    // Until the upper picture is ready the lower one shows alone; added last, the opacity node is
    // drawn on top.
    if (m_layers.size() > 1 && m_layers[1].ready) {
        node->m_opacity.setOpacity(m_upperOpacity);
        node->appendChildNode(&node->m_opacity);
    }
    return node;
}

} // namespace widgets
