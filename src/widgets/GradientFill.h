#pragma once

#include "theme/ThemeTokens.h"
#include "util/CssGradient.h"
#include "widgets/ShownPaintedItem.h"

#include <QString>
#include <QtQmlIntegration>

class QPainter;

namespace widgets {

// A rounded box filled with a CSS linear gradient ("linear-gradient(135deg,#5C8CFF,#7C5CFF)"), or, in wallpaper
// mode, with the tokens' wallpaper base and its radial glows (a rounded wallpaper; a square one is a WallpaperFill).
class GradientFill : public widgets::ShownPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString css READ css WRITE setCss NOTIFY cssChanged)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool wallpaper READ wallpaper WRITE setWallpaper NOTIFY wallpaperChanged)
    Q_PROPERTY(theme::ThemeTokens tokens READ tokens WRITE setTokens NOTIFY tokensChanged)
public:
    explicit GradientFill(QQuickItem *parent = nullptr);

    QString css() const { return m_css; }
    void setCss(const QString &css);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    bool wallpaper() const { return m_wallpaper; }
    void setWallpaper(bool on);
    theme::ThemeTokens tokens() const { return m_tokens; }
    void setTokens(const theme::ThemeTokens &tokens);

    // A linear gradient in alignment coordinates laid over a box.
    static void fillLinear(QPainter *painter, const QRectF &box, const util::CssGradient &gradient, double radius);
    // Radial glows: the colour at the centre fading to transparent at 0.6 of the radius.
    static void fillGlows(QPainter *painter, const QRectF &box, const QList<theme::WallLayer> &layers);

    void paint(QPainter *painter) override;

signals:
    void cssChanged();
    void radiusChanged();
    void wallpaperChanged();
    void tokensChanged();

private:
    QString m_css;
    util::CssGradient m_gradient;
    double m_radius = 0;
    bool m_wallpaper = false;
    theme::ThemeTokens m_tokens;
};

} // namespace widgets
