#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QStringList>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;

namespace widgets {

// The text styles every view builds its fonts from. The family list is set here in C++ because a QML
// font.family would replace it and drop the colour emoji fallback; views only take size and weight.
class Style : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static Style *create(QQmlEngine *, QJSEngine *);

    // "Inter", then the desktop fallbacks, then colour emoji (none of the listed fallbacks exists on Linux).
    static QStringList desktopFamilies();
    // "Inter", then the narrow layout's fallbacks, then colour emoji.
    static QStringList mobileFamilies();
    static QFont font(const QStringList &families, double size, int weight, double letterSpacing);
    // CSS weight (100..900) to the toolkit's weight.
    static QFont::Weight weightOf(int cssWeight);

    // The desktop text style: size 13.5 and weight 400 unless given.
    Q_INVOKABLE QFont ts(double size = 13.5, int weight = 400, double letterSpacing = 0) const;
    // The narrow layout's text style: size 14 and weight 400 unless given.
    Q_INVOKABLE QFont mts(double size = 14, int weight = 400, double letterSpacing = 0) const;
    // The narrow layout's heading style: weight and size both required.
    Q_INVOKABLE QFont mtsH(int weight, double size, double letterSpacing = 0) const;
    // The width of a thin outline for a window that draws with `graphicsApi` (a `GraphicsInfo.api`): half a
    // pixel, which a graphics API draws blended on every edge; the software renderer fills a border of half a
    // pixel on whole pixels, losing the edges that fall between them, so there it is one pixel.
    Q_INVOKABLE double hairline(int graphicsApi) const;
    // "#rrggbb" of the colour, alpha left out.
    Q_INVOKABLE QString hex(const QColor &color) const;

private:
    Style() = default;
};

} // namespace widgets
