#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace calls {

// The brand colour of a window's call views and the colours derived from it. Each window has its own
// (the main window binds it to the appearance accent, the call and incoming windows take their arguments).
class CallPalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor brand READ brand WRITE setBrand NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor accentSoft READ accentSoft NOTIFY changed)
    Q_PROPERTY(QColor dangerSoftBg READ dangerSoftBg CONSTANT)
    Q_PROPERTY(QColor onBrand READ onBrand NOTIFY changed)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    Q_PROPERTY(QColor softRed READ softRed CONSTANT)
public:
    static constexpr quint32 kDefaultBrand = 0xFF7C5CFF;

    using QObject::QObject;

    QColor brand() const { return m_brand; }
    void setBrand(QColor brand);
    void setBrandArgb(quint32 argb) { setBrand(QColor::fromRgba(argb)); }
    QColor accent() const;
    QColor accentSoft() const;
    QColor dangerSoftBg() const;
    QColor onBrand() const { return onBrandFor(m_brand); }
    static QColor danger() { return QColor::fromRgba(0xFFE8344A); }
    static QColor softRed() { return QColor::fromRgba(0xFFFF7A8A); }

    // Dark text on a light brand colour (relative luminance above 0.55), else white.
    static QColor onBrandFor(const QColor &brand);
    static double relativeLuminance(const QColor &c);

    Q_INVOKABLE static QString fmtCallDuration(qint64 seconds);
    Q_INVOKABLE static QString participantsLabel(qint64 count);

signals:
    void changed();

private:
    QColor m_brand = QColor::fromRgba(kDefaultBrand);
};

} // namespace calls
