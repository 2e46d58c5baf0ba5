/*
 * Turns theme, glass level, accent, wallpaper id and font scale into finished colours, numbers and
 * a wallpaper, and blends two such results. The constructor reads the tables below and derives the
 * rest from the accent, so most getters only return stored values. ThemeTokens::lerp works on
 * those results, not on the inputs, with one helper each for gradients, shadow lists and glow
 * lists. Lists of different length are padded to the longer one before they are mixed.
 */
#include "theme/ThemeTokens.h"

#include "theme/ColorMath.h"

#include <QSet>
#include <algorithm>

namespace theme {

namespace {

// One token with its colour in both themes. A token missing from the table must be set in the
// constructor, or its array slot stays an invalid QColor.
struct ColorRow
{
    ThemeColor token;
    QRgb dark;
    QRgb light;
};

// Fixed colours per theme (ARGB); the accent-derived ones are filled in the constructor.
constexpr ColorRow kColorTable[] = {{ThemeColor::Text, 0xFFFFFFFFU, 0xFF000000U},
    {ThemeColor::Dim, 0xFFA8A8B2U, 0xFF55555CU}, {ThemeColor::Faint, 0xFF8E8E98U, 0xFF6E6E76U},
    {ThemeColor::Border, 0xFF222228U, 0xFFE2E2E6U}, {ThemeColor::BorderHi, 0xFF33333BU, 0xFFD0D0D6U},
    {ThemeColor::Hover, 0xFF1E1E25U, 0xFFECECF0U}, {ThemeColor::Scrim, 0x99000000U, 0x59000000U},
    {ThemeColor::Titlebar, 0xFF050507U, 0xFFFFFFFFU}, {ThemeColor::BubbleIn, 0xFF1A1A20U, 0xFFE7E7EBU},
    {ThemeColor::Panel, 0xFF030305U, 0xFFFFFFFFU}, {ThemeColor::PanelChat, 0xFF08080BU, 0xFFF7F7F9U},
    {ThemeColor::PanelStrong, 0xFF101014U, 0xFFFFFFFFU}, {ThemeColor::CardBg, 0xFF141418U, 0xFFEDEDF0U},
    {ThemeColor::FieldBg, 0xFF141418U, 0xFFEDEDF0U}, {ThemeColor::Search, 0xFF141418U, 0xFFEDEDF0U},
    {ThemeColor::InputBg, 0xFF141418U, 0xFFEDEDF0U}, {ThemeColor::HeaderBg, 0xFF08080BU, 0xFFF7F7F9U},
    {ThemeColor::PillBg, 0xFF141418U, 0xFFEDEDF0U}, {ThemeColor::AvatarRing, 0xFF222228U, 0xFFE2E2E6U}};

// blur, gap, gapDrawer, rad, drawerRad per clamped glass level
struct LevelRow
{
    double blur;
    double gap;
    double rad;
};
// Rows are levels 0, 1 and 2. The drawer values come from gap and rad with floors of 10 and 18, so
// the three levels give drawer gaps 10, 10, 16 and drawer radii 18, 22, 26.
constexpr LevelRow kLevels[3] = {{0, 0, 0}, {14, 10, 22}, {24, 16, 26}};

// A wallpaper recipe: a two-colour gradient per theme and one glow, whose alpha is glowDark or
// glowLight.
struct Wallpaper
{
    const char16_t *id;
    QRgb darkFrom, darkTo, lightFrom, lightTo;
    QRgb glow; // 0: the accent
    double glowDark, glowLight;
};
constexpr Wallpaper kWallpapers[] = {
    {u"purple", 0xFF1A1230, 0xFF08080C, 0xFFE6DCFF, 0xFFF4F1FA, 0, 0.34, 0.22},
    {u"blue", 0xFF101828, 0xFF08080C, 0xFFD7E4FF, 0xFFF3F6FB, 0xFF5C8CFF, 0.3, 0.2},
    {u"pink", 0xFF241018, 0xFF08080C, 0xFFFFD6E8, 0xFFFBF4F7, 0xFFFF5C9E, 0.28, 0.18},
    {u"green", 0xFF0E1C16, 0xFF08080C, 0xFFD4F5E4, 0xFFF3F8F5, 0xFF3DDC97, 0.26, 0.16},
};

util::CssGradient lerpGradient(const util::CssGradient &a, const util::CssGradient &b, double t)
{
    const QList<double> sa = a.effectiveStops();
    const QList<double> sb = b.effectiveStops();
    // Both gradients are sampled at the stops of either, so no stop is lost: 0, 1 and 0, 0.5, 1
    // join to 0, 0.5, 1. The sort must come first because unique drops only equal neighbours.
    QList<double> stops = sa + sb;
    std::sort(stops.begin(), stops.end());
    stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
    util::CssGradient out;
    out.begin = lerpPoint(a.begin, b.begin, t);
    out.end = lerpPoint(a.end, b.end, t);
    for (double s : std::as_const(stops))
        out.colors.append(lerpColor(a.sample(s), b.sample(s), t));
    out.stops = stops;
    return out;
}

QList<BoxShadow> lerpShadows(const QList<BoxShadow> &a, const QList<BoxShadow> &b, double t)
{
    QList<BoxShadow> out;
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // a missing shadow stands in as the other's colour at alpha 0, with no offset, blur or spread
        const BoxShadow sa = i < a.size() ? a[i] : BoxShadow{withAlpha(b[i].color, 0), {}, 0, 0};
        const BoxShadow sb = i < b.size() ? b[i] : BoxShadow{withAlpha(a[i].color, 0), {}, 0, 0};
        // With one shadow in a and two in b, at t 0.25 the second has a quarter of its final
        // alpha, offset, blur and spread.
        out.append(BoxShadow::lerp(sa, sb, t));
    }
    return out;
}

QList<WallLayer> lerpLayers(const QList<WallLayer> &a, const QList<WallLayer> &b, double t)
{
    QList<WallLayer> out;
    if (a.isEmpty() && b.isEmpty())
        return out;
    // A shorter list repeats its last glow, so one glow spreads into several; an empty list gives
    // a fully transparent glow at the middle with radius 1.
    const auto pick = [](const QList<WallLayer> &list, qsizetype i) {
        if (list.isEmpty())
            return WallLayer{};
        return i < list.size() ? list[i] : list.last();
    };
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        out.append(WallLayer::lerp(pick(a, i), pick(b, i), t));
    return out;
}

} // namespace

ThemeTokens::ThemeTokens(
    AppTheme theme, int glassLevel, const QColor &accent, const QString &wallpaperId, double fontScale)
    : m_theme(theme)
    , m_glassLevel(glassLevel)
    , m_accent(accent)
    , m_wallpaperId(wallpaperId)
{
    const bool isDark = theme == AppTheme::Dark;
    const LevelRow &level = kLevels[std::clamp(glassLevel, 0, 2)];
    m_numbers[size_t(ThemeNumber::Blur)] = level.blur;
    m_numbers[size_t(ThemeNumber::Gap)] = level.gap;
    m_numbers[size_t(ThemeNumber::Rad)] = level.rad;
    m_numbers[size_t(ThemeNumber::GapDrawer)] = std::max(level.gap, 10.0);
    m_numbers[size_t(ThemeNumber::DrawerRad)] = std::max(level.rad, 18.0);
    m_numbers[size_t(ThemeNumber::FontScale)] = fontScale;

    for (const ColorRow &row : kColorTable)
        m_colors[size_t(row.token)] = QColor::fromRgba(isDark ? row.dark : row.light);
    m_colors[size_t(ThemeColor::Online)] = accent;
    // Moves the accent towards white in dark and towards black in light: the default accent's red
    // of 124 becomes about 163 or 109.
    m_colors[size_t(ThemeColor::AccentText)] = isDark ? lerpColor(accent, QColor::fromRgba(0xFFFFFFFF), 0.3)
                                                      : lerpColor(accent, QColor::fromRgba(0xFF000000), 0.12);
    m_colors[size_t(ThemeColor::AccentSoft)] = withAlpha(accent, isDark ? 0.16 : 0.12);
    m_colors[size_t(ThemeColor::AccentBord)] = withAlpha(accent, 0.4);
    m_colors[size_t(ThemeColor::CoverA)] = withAlpha(accent, 0.5);
    m_colors[size_t(ThemeColor::CoverB)] = withAlpha(accent, 0.3);

    for (const Wallpaper &w : kWallpapers) {
        if (wallpaperId != QStringView(w.id))
            continue;
        m_wallBase.begin = QPointF(-1, -1);
        m_wallBase.end = QPointF(1, 1);
        m_wallBase.colors
            = {QColor::fromRgba(isDark ? w.darkFrom : w.lightFrom), QColor::fromRgba(isDark ? w.darkTo : w.lightTo)};
        const QColor glow = w.glow == 0 ? accent : QColor::fromRgba(w.glow);
        m_wallLayers.append(WallLayer{withAlpha(glow, isDark ? w.glowDark : w.glowLight), QPointF(-0.4, -0.7), 1.15});
        return;
    }
    // Reached when the id matches no row: two equal colours make a flat gradient, and m_wallLayers
    // stays empty.
    const QColor plain = QColor::fromRgba(isDark ? 0xFF08080B : 0xFFF3F3F6);
    m_wallBase.colors = {plain, plain};
}

ThemeTokens ThemeTokens::lerp(const ThemeTokens &a, const ThemeTokens &b, double t)
{
    // The ends are returned as they are, so a finished switch compares equal to its target and
    // builds no WallBlend.
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    ThemeTokens out = t < 0.5 ? a : b; // theme, glass level and wallpaper id never mix
    out.m_accent = lerpColor(a.m_accent, b.m_accent, t);
    for (size_t i = 0; i < out.m_numbers.size(); ++i)
        out.m_numbers[i] = lerpNumber(a.m_numbers[i], b.m_numbers[i], t);
    for (size_t i = 0; i < out.m_colors.size(); ++i)
        out.m_colors[i] = lerpColor(a.m_colors[i], b.m_colors[i], t);
    out.m_shadow = lerpShadows(a.m_shadow, b.m_shadow, t);
    out.m_bigShadow = lerpShadows(a.m_bigShadow, b.m_bigShadow, t);
    out.m_sendGlow = lerpShadows(a.m_sendGlow, b.m_sendGlow, t);
    out.m_wallBase = lerpGradient(a.m_wallBase, b.m_wallBase, t);
    out.m_wallLayers = lerpLayers(a.m_wallLayers, b.m_wallLayers, t);
    // out began as a copy of a or b and may carry that one's blend, so it is dropped before
    // deciding whether this pair needs one.
    out.m_wallBlend = {};
    // Also true for one wallpaper in two themes, since its gradient colours differ.
    if (!(a.wallPicture() == b.wallPicture()))
        out.m_wallBlend.blend = std::make_shared<const WallBlend>(WallBlend{a.wallPicture(), b.wallPicture(), t});
    return out;
}

// Not a stored token: it follows dark(), which takes the nearer side in a blend, so it switches at
// t 0.5 instead of mixing.
QColor ThemeTokens::glassPlate() const
{
    return dark() ? QColor(20, 20, 25, 204) : QColor(255, 255, 255, 204);
}

QColor ThemeTokens::chromeMuted() const
{
    // Dark uses white at alpha 138 of 255; light reuses the faint token, which does mix in a
    // blend.
    return dark() ? QColor::fromRgba(0x8AFFFFFF) : faint();
}

QColor ThemeTokens::chromeIcon() const
{
    return dark() ? QColor::fromRgba(0x99FFFFFF) : dim();
}

QColor ThemeTokens::chromeHover() const
{
    return QColor::fromRgba(dark() ? 0x14FFFFFF : 0x14000000);
}

QVariantList ThemeTokens::wallBaseColors() const
{
    QVariantList out;
    for (const QColor &c : m_wallBase.colors)
        out.append(c);
    return out;
}

QVariantList ThemeTokens::wallLayerList() const
{
    QVariantList out;
    for (const WallLayer &layer : m_wallLayers)
        out.append(QVariant::fromValue(layer));
    return out;
}

} // namespace theme
