#pragma once

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace mobile {

// The tables and small rules of the narrow profile, guilds and appearance pages, for their views.
class MobilePagesLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList themeCards READ themeCards CONSTANT)
    Q_PROPERTY(QVariantList glassStyles READ glassStyles CONSTANT)
    Q_PROPERTY(QVariantList accentSwatches READ accentSwatches CONSTANT)
    Q_PROPERTY(QColor moreAccent READ moreAccent CONSTANT)
public:
    static MobilePagesLook *create(QQmlEngine *, QJSEngine *);

    // The own banner's gradient as CSS, else the theme's cover colours.
    Q_INVOKABLE static QString profileCover(const QString &banner, const QColor &coverA, const QColor &coverB);
    // The emoji status as a glyph; a placeholder when there is none, nothing when it is a picture.
    Q_INVOKABLE static QString statusGlyph(const QString &status);
    Q_INVOKABLE static QString statusPicture(const QString &status);
    // The handles of a caption such as "@a, @b" (the own profile's further handles), without their at signs.
    Q_INVOKABLE static QStringList handlesOf(const QString &caption);
    // The rail icon's badge text: unread and mentions together ("" for none, "99+" above 99).
    Q_INVOKABLE static QString guildIconBadge(int unread, int mentions);

    static QVariantList themeCards();
    static QVariantList glassStyles();
    static QVariantList accentSwatches();
    static QColor moreAccent();
    // {id, label, gradient} in grid order for the theme.
    Q_INVOKABLE static QVariantList wallpaperTiles(bool dark);
    Q_INVOKABLE static bool accentMarked(const QColor &swatch, const QColor &accent);
    Q_INVOKABLE static double fontSliderFraction(double scale);
    Q_INVOKABLE static double fontScaleAt(double x, double width);

private:
    MobilePagesLook() = default;
};

} // namespace mobile
