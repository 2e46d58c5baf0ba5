#pragma once

#include "widgets/ShownPaintedItem.h"
#include <QColor>
#include <QImage>
#include <QString>
#include <QtQmlIntegration>

#include <vector>

namespace profile {

// A profile link as a QR poster code: error correction H, no quiet zone, round dots for the data and round
// eyes for the three finder patterns, coloured by a gradient from the top-left to the bottom-right corner on a
// transparent ground.
class ProfileQrItem : public widgets::ShownPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QColor from READ from WRITE setFrom NOTIFY changed)
    Q_PROPERTY(QColor to READ to WRITE setTo NOTIFY changed)
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY changed)
public:
    explicit ProfileQrItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor from() const { return m_from; }
    void setFrom(const QColor &c);
    QColor to() const { return m_to; }
    void setTo(const QColor &c);
    int moduleCount() const { return m_width; }
    void paint(QPainter *painter) override;

    // The dark modules, row by row, and the side length; empty when the text cannot be encoded.
    static std::vector<bool> encode(const QString &text, int *width);
    // The drawn code at side × side pixels.
    static QImage render(const QString &text, int side, const QColor &from, const QColor &to);

signals:
    void changed();

private:
    QString m_text;
    QColor m_from{0x8B, 0x5C, 0xF6};
    QColor m_to{0x3B, 0x82, 0xF6};
    int m_width = 0;
};

} // namespace profile
