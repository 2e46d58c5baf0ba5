/*
 * Paints a text as a QR code of round dots coloured by a diagonal gradient. The setters store
 * their value, signal the change and ask for a repaint; setText() also encodes the text to learn
 * its width in modules. paint() goes through render(), which encodes the text again and draws into
 * an image of its own, so it depends on no item state.
 */
#include "features/profile/ProfileQrItem.h"

#include <QLinearGradient>
#include <QPainter>

#include <qrencode.h>

namespace profile {

namespace {

// Inside one of the three 7 × 7 finder patterns (top-left, top-right, bottom-left).
bool inEye(int x, int y, int width)
{
    // Half-open: in a code 21 modules wide the right pattern covers columns 14 to 20.
    const auto in = [](int v, int from) { return v >= from && v < from + 7; };
    return (in(x, 0) && in(y, 0)) || (in(x, width - 7) && in(y, 0)) || (in(x, 0) && in(y, width - 7));
}

} // namespace

ProfileQrItem::ProfileQrItem(QQuickItem *parent)
    : ShownPaintedItem(parent)
{
    setAntialiasing(true);
}

void ProfileQrItem::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    encode(text, &m_width);
    emit changed();
    update();
}

void ProfileQrItem::setFrom(const QColor &c)
{
    if (c == m_from)
        return;
    m_from = c;
    emit changed();
    update();
}

void ProfileQrItem::setTo(const QColor &c)
{
    if (c == m_to)
        return;
    m_to = c;
    emit changed();
    update();
}

std::vector<bool> ProfileQrItem::encode(const QString &text, int *width)
{
    *width = 0;
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty())
        return {};
    // Version 0 lets the library pick the size, H is the strongest error correction level, and the
    // last argument keeps letter case.
    QRcode *code = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_H, QR_MODE_8, 1);
    if (!code)
        return {};
    const int w = code->width;
    std::vector<bool> dark(size_t(w) * size_t(w));
    // The lowest bit of each byte tells dark from light; the other bits describe the module's
    // role.
    for (int i = 0; i < w * w; ++i)
        dark[size_t(i)] = code->data[i] & 1;
    QRcode_free(code);
    *width = w;
    return dark;
}

QImage ProfileQrItem::render(const QString &text, int side, const QColor &from, const QColor &to)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    int w = 0;
    const std::vector<bool> dark = encode(text, &w);
    if (w == 0 || side <= 0)
        return image;
    const double m = double(side) / w; // no quiet zone: the code fills the square
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    for (int y = 0; y < w; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!dark[size_t(y * w + x)] || inEye(x, y, w))
                continue;
            p.drawEllipse(QRectF((x + 0.1) * m, (y + 0.1) * m, 0.8 * m, 0.8 * m));
        }
    }
    for (const QPoint corner : {QPoint(0, 0), QPoint(w - 7, 0), QPoint(0, w - 7)}) {
        // A pen one module wide on a radius of 3 makes the ring span 2.5 to 3.5 modules from the
        // centre, filling the 7 × 7 square; the disc takes the place of the inner 3 × 3.
        const QPointF centre((corner.x() + 3.5) * m, (corner.y() + 3.5) * m);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, m));
        p.drawEllipse(centre, 3 * m, 3 * m);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawEllipse(centre, 1.5 * m, 1.5 * m);
    }
    // Only what was drawn takes the gradient.
    QLinearGradient gradient(0, 0, side, side);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    // SourceIn keeps the alpha already drawn and replaces the colour, so the black above serves
    // only as a mask.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), gradient);
    return image;
}

void ProfileQrItem::paint(QPainter *painter)
{
    const int side = int(std::min(width(), height()));
    if (side <= 0)
        return;
    painter->drawImage(QPointF(0, 0), render(m_text, side, m_from, m_to));
}

} // namespace profile
