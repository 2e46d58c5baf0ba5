#pragma once

#include "widgets/ShownPaintedItem.h"
#include <QImage>
#include <QString>
#include <QtQmlIntegration>

namespace settings {

// The two-factor set-up's QR code of the otpauth address exactly as the service sent it: square black
// modules and finder eyes on white, scaled to the item.
class TotpQrItem : public widgets::ShownPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(int moduleCount READ moduleCount NOTIFY changed)
public:
    explicit TotpQrItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int moduleCount() const { return m_width; }
    void paint(QPainter *painter) override;

    // The code at side × side pixels (white where the text cannot be encoded).
    static QImage render(const QString &text, int side);

signals:
    void changed();

private:
    QString m_text;
    int m_width = 0;
};

} // namespace settings
