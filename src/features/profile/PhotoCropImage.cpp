/*
 * Draws the model's image stretched to the item and repaints on each of its changes; until
 * decoding has succeeded it draws nothing.
 */
#include "features/profile/PhotoCropImage.h"

#include <QPainter>

namespace profile {

PhotoCropImage::PhotoCropImage(QQuickItem *parent)
    : ShownPaintedItem(parent)
{
    setAntialiasing(true);
}

void PhotoCropImage::setModel(PhotoCropModel *model)
{
    if (m_model == model)
        return;
    // The old model may live on, and its changes must not repaint this item.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model)
        connect(m_model, &PhotoCropModel::changed, this, [this] { update(); });
    emit modelChanged();
    update();
}

void PhotoCropImage::paint(QPainter *painter)
{
    if (!m_model || m_model->image().isNull())
        return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(0, 0, width(), height()), m_model->image());
}

} // namespace profile
