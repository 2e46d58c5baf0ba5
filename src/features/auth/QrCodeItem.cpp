/*
 * Encodes a text into an image of one pixel per module when the text changes, and paints that
 * image enlarged by a whole factor. Painting never encodes, so a repaint costs only the scaling.
 */
#include "QrCodeItem.h"

#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace auth {

QrCodeItem::QrCodeItem(QQuickItem *parent)
    : ShownPaintedItem(parent)
{
    setAntialiasing(false);
}

void QrCodeItem::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    m_modules = modules(text);
    emit textChanged();
    update();
}

QImage QrCodeItem::modules(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the size that fits, and the last argument keeps upper and
    // lower case apart. The result must be freed with QRcode_free.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!code)
        return {};
    const int width = code->width;
    QImage image(width, width, QImage::Format_Mono);
    image.setColor(0, qRgb(255, 255, 255));
    image.setColor(1, qRgb(0, 0, 0));
    // The modules lie row by row, one byte each, and only the lowest bit tells black from white.
    for (int y = 0; y < width; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (code->data[y * width + x] & 1) ? 1 : 0);
    return image;
}

void QrCodeItem::paint(QPainter *painter)
{
    painter->fillRect(boundingRect(), Qt::white);
    if (m_modules.isNull())
        return;
    // Whole pixels per module keep the squares sharp; the rest is centred white margin.
    const int side = int(std::min(width(), height()));
    // For a side of 200 and 29 modules the scale is 6, so 174 pixels are drawn with a margin of 13
    // on each side.
    const int scale = std::max(1, side / m_modules.width());
    const int drawn = scale * m_modules.width();
    const QRect target(int((width() - drawn) / 2), int((height() - drawn) / 2), drawn, drawn);
    painter->drawImage(target, m_modules);
}

} // namespace auth
