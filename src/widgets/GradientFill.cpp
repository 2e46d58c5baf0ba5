/*
 * Paints a box with either a parsed CSS gradient or the theme's wallpaper base and glows. The
 * setters ignore equal values, and paint picks the mode from m_wallpaper. The two static fill
 * functions keep no state of their own and take positions as alignments, which are turned into
 * points of the box at paint time.
 */
#include "widgets/GradientFill.h"

#include "util/Css.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace widgets {

namespace {

// Alignments run from -1 to 1 across the box, with 0 in the middle: in a box of 200 by 100 at the
// origin, (1, -1) gives (200, 0).
QPointF at(const QRectF &box, QPointF alignment)
{
    return {box.center().x() + alignment.x() * box.width() / 2, box.center().y() + alignment.y() * box.height() / 2};
}

} // namespace

GradientFill::GradientFill(QQuickItem *parent)
    : ShownPaintedItem(parent)
{
    setAntialiasing(true);
}

void GradientFill::setCss(const QString &css)
{
    if (m_css == css)
        return;
    m_css = css;
    m_gradient = util::Css::linear(css);
    emit cssChanged();
    update();
}

void GradientFill::setRadius(double radius)
{
    if (m_radius == radius)
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void GradientFill::setWallpaper(bool on)
{
    if (m_wallpaper == on)
        return;
    m_wallpaper = on;
    emit wallpaperChanged();
    update();
}

void GradientFill::setTokens(const theme::ThemeTokens &tokens)
{
    if (m_tokens == tokens)
        return;
    m_tokens = tokens;
    emit tokensChanged();
    // The CSS gradient does not read the tokens, and a later switch to wallpaper mode repaints by
    // itself.
    if (m_wallpaper)
        update();
}

void GradientFill::fillLinear(QPainter *painter, const QRectF &box, const util::CssGradient &gradient, double radius)
{
    QLinearGradient linear(at(box, gradient.begin), at(box, gradient.end));
    const QList<double> stops = gradient.effectiveStops();
    // Qt ignores stops outside 0 to 1, hence the clamp; a colour without a stop of its own gets 0.
    for (qsizetype i = 0; i < gradient.colors.size(); ++i)
        linear.setColorAt(std::clamp(stops.value(i, 0.0), 0.0, 1.0), gradient.colors[i]);
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient.colors.size() == 1 ? QBrush(gradient.colors.front()) : QBrush(linear));
    if (radius > 0)
        painter->drawRoundedRect(box, radius, radius);
    else
        painter->drawRect(box);
}

void GradientFill::fillGlows(QPainter *painter, const QRectF &box, const QList<theme::WallLayer> &layers)
{
    const double shortest = std::min(box.width(), box.height());
    painter->setPen(Qt::NoPen);
    for (const theme::WallLayer &layer : layers) {
        // Radii are fractions of the shorter side: in a box of 400 by 300, 0.5 gives 150, and the
        // colour is gone at 90.
        const double r = layer.radius * shortest;
        if (r <= 0)
            continue;
        QRadialGradient glow(at(box, layer.center), r);
        QColor clear = layer.color;
        clear.setAlpha(0);
        glow.setColorAt(0.0, layer.color);
        glow.setColorAt(0.6, clear);
        glow.setColorAt(1.0, clear);
        painter->setBrush(glow);
        painter->drawRect(box);
    }
}

void GradientFill::paint(QPainter *painter)
{
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty())
        return;
    if (m_wallpaper) {
        if (m_radius > 0) { // the glows are drawn square: the rounding clips them too
            QPainterPath rounded;
            rounded.addRoundedRect(box, m_radius, m_radius);
            painter->setClipPath(rounded);
        }
        fillLinear(painter, box, m_tokens.wallBase(), 0);
        fillGlows(painter, box, m_tokens.wallLayers());
        return;
    }
    // A Qt gradient without stops paints black to white, so an empty colour list must not reach
    // fillLinear here.
    if (!m_gradient.colors.isEmpty())
        fillLinear(painter, box, m_gradient, m_radius);
}

} // namespace widgets
