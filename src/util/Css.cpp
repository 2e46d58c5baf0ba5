/*
 * Parses colour and gradient text by hand into QColor and CssGradient values. color() picks a
 * parser by prefix; linear() cuts its arguments with splitTopLevel, takes the stop off each part
 * with splitStop and hands the rest to color(). Bad input gives a fallback value, not an error.
 * The pieces are views into the caller's text, which must outlive them.
 */
#include "util/Css.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <optional>

namespace util {

namespace {

const QColor kTransparent = QColor::fromRgba(0);

std::optional<double> parseNumber(QStringView text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

QColor hexColor(QStringView digits)
{
    QString hex;
    if (digits.size() == 3 || digits.size() == 4) {
        for (QChar c : digits) {
            hex.append(c);
            hex.append(c);
        }
    } else {
        hex = digits.toString();
    }
    // Any other length gives opaque black before the digits are looked at; a bad digit in a valid
    // length gives transparent.
    if (hex.size() != 6 && hex.size() != 8)
        return QColor::fromRgba(0xFF000000u);
    // fromRgba reads AARRGGBB: #f008 is doubled to ff000088 and becomes 88ff0000.
    if (hex.size() == 8)
        hex = hex.right(2) + hex.left(6); // alpha comes last in the notation
    quint32 value = 0;
    for (QChar c : std::as_const(hex)) {
        const int d = hexDigit(c);
        if (d < 0)
            return kTransparent;
        value = value * 16 + quint32(d);
    }
    if (hex.size() == 6)
        value |= 0xFF000000u;
    return QColor::fromRgba(value);
}

// The text between the first "(" and the first ")" after it, split at every comma and trimmed.
std::optional<QList<QStringView>> functionArgs(QStringView text)
{
    const qsizetype open = text.indexOf(u'(');
    if (open < 0)
        return std::nullopt;
    const qsizetype close = text.indexOf(u')', open + 1);
    if (close < 0)
        return std::nullopt;
    QList<QStringView> parts;
    for (QStringView part : text.mid(open + 1, close - open - 1).split(u','))
        parts.append(part.trimmed());
    return parts;
}

// Nearest integer, halves away from zero, reduced to its low eight bits (256 gives 0, -1 gives 255).
int wrapChannel(double value)
{
    double r = std::fmod(std::round(value), 256.0);
    if (r < 0)
        r += 256.0;
    return int(r);
}

// Strict, unlike hslColor: a channel or alpha that is not a plain number, such as 50%, makes the
// whole colour transparent. Channels wrap, so 300 becomes 44.
QColor rgbColor(QStringView text)
{
    const auto parts = functionArgs(text);
    if (!parts || parts->size() < 3)
        return kTransparent;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const auto v = parseNumber(parts->at(i));
        if (!v)
            return kTransparent;
        channels[i] = wrapChannel(*v);
    }
    double alpha = 1.0;
    if (parts->size() >= 4) {
        const auto a = parseNumber(parts->at(3));
        if (!a)
            return kTransparent;
        // A colour cannot hold an alpha outside 0..1; clamping keeps 1.5 opaque instead of wrapping it.
        alpha = std::clamp(*a, 0.0, 1.0);
    }
    QColor c(channels[0], channels[1], channels[2]);
    c.setAlpha(int(std::round(alpha * 255.0)));
    return c;
}

// Lenient once three arguments exist: an unreadable hue, saturation or lightness counts as 0, an
// unreadable alpha as 1.
QColor hslColor(QStringView text)
{
    const auto parts = functionArgs(text);
    if (!parts || parts->size() < 3)
        return kTransparent;
    const auto stripped = [](QStringView part, QStringView drop) { return part.toString().remove(drop.toString()); };
    double hue = parseNumber(stripped(parts->at(0), u"deg")).value_or(0.0);
    // The hue wraps into one turn (-90 becomes 270), since the sector tests below expect no
    // negative value; the percentages are clamped instead.
    hue = std::fmod(hue, 360.0);
    if (hue < 0)
        hue += 360.0;
    const double sat = std::clamp(parseNumber(stripped(parts->at(1), u"%")).value_or(0.0) / 100.0, 0.0, 1.0);
    const double light = std::clamp(parseNumber(stripped(parts->at(2), u"%")).value_or(0.0) / 100.0, 0.0, 1.0);
    double alpha = 1.0;
    if (parts->size() >= 4)
        alpha = std::clamp(parseNumber(parts->at(3)).value_or(1.0), 0.0, 1.0);

    // chroma form: exact at the sector edges, so hue 270 gives red 127.5 and rounds to 128
    const double chroma = (1.0 - std::abs(2.0 * light - 1.0)) * sat;
    const double secondary = chroma * (1.0 - std::abs(std::fmod(hue / 60.0, 2.0) - 1.0));
    // Added to all channels to reach the wanted lightness. For hsl(210, 50%, 40%) chroma is 0.4,
    // secondary 0.2 and match 0.2, so the channels are 0.2, 0.4 and 0.6, that is 51, 102 and 153.
    const double match = light - chroma / 2.0;
    double r = 0, g = 0, b = 0;
    if (hue < 60)
        r = chroma, g = secondary;
    else if (hue < 120)
        r = secondary, g = chroma;
    else if (hue < 180)
        g = chroma, b = secondary;
    else if (hue < 240)
        g = secondary, b = chroma;
    else if (hue < 300)
        r = secondary, b = chroma;
    else
        r = chroma, b = secondary;
    r += match;
    g += match;
    b += match;
    const auto level = [](double v) { return std::clamp(int(std::round(v * 255.0)), 0, 255); };
    QColor c(level(r), level(g), level(b));
    c.setAlpha(level(alpha));
    return c;
}

// Splits "colour 40%" into the colour text and the stop; the number must follow white space.
std::pair<QStringView, std::optional<double>> splitStop(QStringView part)
{
    qsizetype end = part.size();
    while (end > 0 && part[end - 1].isSpace())
        --end;
    if (end == 0 || part[end - 1] != u'%')
        return {part, std::nullopt};
    const qsizetype numberEnd = end - 1;
    qsizetype numberStart = numberEnd;
    while (numberStart > 0
        && (part[numberStart - 1].unicode() == '.'
            || (part[numberStart - 1].unicode() >= '0' && part[numberStart - 1].unicode() <= '9')))
        --numberStart;
    const QStringView number = part.mid(numberStart, numberEnd - numberStart);
    // digits with an optional fraction: no leading, trailing or second dot
    const qsizetype dot = number.indexOf(u'.');
    if (number.isEmpty() || dot == 0 || dot == number.size() - 1 || (dot > 0 && number.indexOf(u'.', dot + 1) >= 0))
        return {part, std::nullopt};
    // Without the space the digits may belong to the colour: #fff40% stays whole, and color() then
    // makes it transparent.
    if (numberStart == 0 || !part[numberStart - 1].isSpace())
        return {part, std::nullopt};
    const auto value = parseNumber(number);
    if (!value)
        return {part, std::nullopt};
    return {part.left(numberStart).trimmed(), *value / 100.0};
}

} // namespace

// Prefixes are case-sensitive, and rgb and hsl also cover rgba and hsla. Colour names such as red
// give transparent.
QColor Css::color(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.startsWith(u'#'))
        return hexColor(t.mid(1));
    if (t.startsWith(u"rgb"))
        return rgbColor(t);
    if (t.startsWith(u"hsl"))
        return hslColor(t);
    return kTransparent;
}

CssGradient Css::linear(QStringView text)
{
    const QStringView t = text.trimmed();
    if (!t.startsWith(u"linear-gradient")) {
        const QColor c = color(t);
        CssGradient g;
        g.colors = {c, c};
        return g;
    }
    CssGradient transparent;
    transparent.colors = {kTransparent, kTransparent};
    const qsizetype open = t.indexOf(u'(');
    // The last parenthesis closes the gradient; earlier ones may belong to its colours.
    const qsizetype close = t.lastIndexOf(u')');
    if (open < 0 || close <= open)
        return transparent;

    double angle = 135.0;
    QList<QColor> colors;
    QList<std::optional<double>> explicitStops;
    const QList<QStringView> parts = splitTopLevel(t.mid(open + 1, close - open - 1));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView part = parts[i].trimmed();
        // Only the first part can be the angle; an unreadable one falls back to 135, like a
        // missing one.
        if (i == 0 && part.endsWith(u"deg")) {
            angle = parseNumber(part.chopped(3)).value_or(135.0);
            continue;
        }
        const auto [colorText, stop] = splitStop(part);
        colors.append(color(colorText));
        explicitStops.append(stop);
    }
    const auto [begin, end] = alignFromDeg(angle);
    // splitTopLevel returns at least one part, so this happens only when the angle stands alone,
    // as in linear-gradient(90deg); its direction is kept.
    if (colors.isEmpty()) {
        transparent.begin = begin;
        transparent.end = end;
        return transparent;
    }
    CssGradient g;
    g.begin = begin;
    g.end = end;
    g.colors = colors;
    const qsizetype n = colors.size();
    // A missing stop takes its even place by index, whatever its neighbours say: three colours
    // with only the middle one at 20% get 0, 0.2 and 1. This keeps stops as long as colors, as
    // effectiveStops requires.
    for (qsizetype i = 0; i < n; ++i)
        g.stops.append(explicitStops[i].value_or(n == 1 ? 0.0 : double(i) / double(n - 1)));
    return g;
}

// CSS angles start at the top and turn clockwise, and y grows downwards, hence the 90 degrees
// taken off: 0 runs from (0, 1) to (0, -1). The points lie on the unit circle, so 135 ends near
// (0.71, 0.71), not in the corner.
std::pair<QPointF, QPointF> Css::alignFromDeg(double degrees)
{
    const double r = (degrees - 90.0) * M_PI / 180.0;
    const double c = std::cos(r);
    const double s = std::sin(r);
    return {QPointF(-c, -s), QPointF(c, s)};
}

QList<QStringView> Css::splitTopLevel(QStringView text)
{
    QList<QStringView> parts;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (c == u',' && depth == 0) {
            parts.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // Appended even when empty, so there is at least one part, and a trailing comma yields an
    // empty last one.
    parts.append(text.mid(start));
    return parts;
}

} // namespace util
