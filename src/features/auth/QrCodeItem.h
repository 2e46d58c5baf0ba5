#pragma once

#include "widgets/ShownPaintedItem.h"
#include <QImage>
#include <QString>
#include <QtQmlIntegration>

namespace auth {

// A QR code of a text: black square modules on white, scaled to the item.
class QrCodeItem : public widgets::ShownPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    explicit QrCodeItem(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void paint(QPainter *painter) override;

    // One pixel per module, black on white; a null image when the text cannot be encoded.
    static QImage modules(const QString &text);

signals:
    void textChanged();

private:
    QString m_text;
    QImage m_modules;
};

} // namespace auth
