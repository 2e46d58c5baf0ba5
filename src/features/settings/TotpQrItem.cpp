/*
 * Turns a text into a grid of QR modules through ProfileQrItem::encode and draws it from the
 * item's top-left corner, as large as the shorter side allows. Setting the text refreshes the
 * module count, while paint encodes the text again at the current size.
 */
#include "features/settings/TotpQrItem.h"

#include "features/profile/ProfileQrItem.h"

#include <QPainter>

#include <algorithm>

namespace settings {

TotpQrItem::TotpQrItem(QQuickItem *parent)
    : ShownPaintedItem(parent)
{ }

void TotpQrItem::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    profile::ProfileQrItem::encode(text, &m_width);
    update();
    emit changed();
}

QImage TotpQrItem::render(const QString &text, int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    int width = 0;
    const std::vector<bool> modules = profile::ProfileQrItem::encode(text, &width);
    if (width <= 0 || modules.size() < size_t(width) * size_t(width))
        return image;
    QPainter p(&image);
    // The module size stays fractional so the code spans the whole side: 200 pixels over 33
    // modules give about 6.06.
    const double m = double(side) / width;
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            if (modules[size_t(y) * size_t(width) + size_t(x)])
                p.fillRect(QRectF(x * m, y * m, m, m), Qt::black);
        }
    }
    return image;
}

void TotpQrItem::paint(QPainter *painter)
{
    const int side = int(std::min(width(), height()));
    if (side <= 0)
        return;
    painter->drawImage(QPointF(0, 0), render(m_text, side));
}

} // namespace settings
