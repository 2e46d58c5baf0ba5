/*
 * Shows a local or resource picture through a texture of its own. A change of source or requested
 * size decodes the file at once on the calling thread and schedules a repaint, in which
 * updatePaintNode uploads the picture if it is new and fits it into the item. A picture that can't
 * be decoded leaves the item with no node and an implicit size of zero.
 */
#include "widgets/OwnTextureImage.h"

#include "widgets/PictureFile.h"

#include <QImageReader>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <algorithm>

namespace widgets {

OwnTextureImage::OwnTextureImage(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void OwnTextureImage::setSource(const QUrl &source)
{
    if (m_source == source)
        return;
    m_source = source;
    emit sourceChanged();
    // Until the component is complete, changes are only stored, so initial values of both
    // properties cost one decode in componentComplete.
    if (isComponentComplete())
        reload();
}

void OwnTextureImage::setSourceSize(const QSize &size)
{
    if (m_sourceSize == size)
        return;
    m_sourceSize = size;
    emit sourceSizeChanged();
    if (isComponentComplete())
        reload();
}

void OwnTextureImage::componentComplete()
{
    QQuickItem::componentComplete();
    reload();
}

QImage OwnTextureImage::decode(const QUrl &url, const QSize &sourceSize)
{
    QString path;
    if (url.scheme() == QLatin1String("qrc"))
        path = QLatin1Char(':') + url.path();
    else if (url.isLocalFile())
        path = url.toLocalFile();
    else
        return {};
    const std::unique_ptr<QImageReader> reader = pictureReader(path);
    const QSize original = reader->size();
    if (original.isEmpty())
        return {};
    // What QQuickPixmap asks the reader for under a preserving fill mode: the larger of the two ratios, so the
    // picture covers the requested size.
    double ratio = 0;
    // A 400x200 picture asked for at 100x100 gives ratios 0.25 and 0.5; the larger one wins and it
    // is decoded at 200x100. With neither side requested the ratio stays 0 and the full size is
    // read.
    if (sourceSize.width() > 0)
        ratio = double(sourceSize.width()) / original.width();
    if (sourceSize.height() > 0)
        ratio = std::max(ratio, double(sourceSize.height()) / original.height());
    if (ratio > 0)
        reader->setScaledSize(QSize(qRound(original.width() * ratio), qRound(original.height() * ratio)));
    return reader->read();
}

void OwnTextureImage::reload()
{
    m_picture = decode(m_source, m_sourceSize);
    m_pictureChanged = true;
    setImplicitSize(m_picture.width(), m_picture.height());
    emit pictureChanged();
    update();
}

void OwnTextureImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The node's rectangle is in item coordinates, so a mere move needs no repaint.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *OwnTextureImage::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGImageNode *>(old);
    if (m_picture.isNull() || width() <= 0 || height() <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes its texture when it gets a new one or is itself deleted.
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture, even if this picture was uploaded to an earlier one.
        m_pictureChanged = true;
    }
    if (m_pictureChanged) {
        // No TextureCanUseAtlas: this texture is the picture's alone.
        node->setTexture(window()->createTextureFromImage(m_picture));
        m_pictureChanged = false;
    }
    // Fitted and centred, as `Image.PreserveAspectFit` with the default alignment.
    const QSizeF fitted = QSizeF(m_picture.size()).scaled(size(), Qt::KeepAspectRatio);
    node->setRect(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted));
    node->setSourceRect(QRectF(QPointF(0, 0), QSizeF(m_picture.size())));
    return node;
}

} // namespace widgets
