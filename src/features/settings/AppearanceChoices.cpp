/*
 * Supplies the fixed tables and colour rules behind the appearance pages. The tables are built on
 * first use and handed out by reference, while the geometry and colours are computed from a level
 * or a darkness that is first clamped into range. The glass variant number links two of them: it
 * names a style and also picks the preview's geometry.
 */
#include "features/settings/AppearanceChoices.h"

#include "theme/ColorMath.h"

#include <algorithm>

namespace settings {

const std::vector<ThemeCard> &themeCards()
{
    // A function-local static lives until the program ends, so callers may keep the returned
    // reference.
    static const std::vector<ThemeCard> cards = {
        {QStringLiteral("light"), QStringLiteral("Светлая"),
            QStringLiteral("M12 4V2M12 22v-2M4 12H2M22 12h-2M5.6 5.6 4.2 4.2M19.8 19.8l-1.4-1.4M5.6 18.4l-1.4 1.4M19.8 "
                           "4.2l-1.4 1.4M12 16a4 4 0 1 0 0-8 4 4 0 0 0 0 8Z")},
        {QStringLiteral("dark"), QStringLiteral("Тёмная"),
            QStringLiteral("M21 12.8A9 9 0 1 1 11.2 3a7 7 0 0 0 9.8 9.8Z")},
        {QStringLiteral("system"), QStringLiteral("Системная"),
            QStringLiteral("M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18ZM12 3v18")},
    };
    return cards;
}

const std::vector<GlassStyle> &glassStyles()
{
    // Variants run from 0 to 2 to match the rows in previewGeometry; a new style needs a row and a
    // wider clamp there.
    static const std::vector<GlassStyle> styles = {
        {0, QStringLiteral("Default"), 0.62},
        {1, QStringLiteral("OverGlass"), 0.45},
        {2, QStringLiteral("MaxGlass"), 0.28},
    };
    return styles;
}

const std::vector<QColor> &accentSwatches()
{
    static const std::vector<QColor> swatches = {QColor::fromRgba(0xFF7C5CFF), QColor::fromRgba(0xFF9D5CFF),
        QColor::fromRgba(0xFF5C6CFF), QColor::fromRgba(0xFFC05CFF), QColor::fromRgba(0xFF5C8CFF)};
    return swatches;
}

PreviewGeometry previewGeometry(int variant)
{
    static const PreviewGeometry levels[] = {{0, 9, 10}, {8, 18, 20}, {13, 24, 26}};
    // The clamp keeps the index inside the table: 5 reads the last row, {13, 24, 26}, and -1 reads
    // the first, {0, 9, 10}.
    return levels[std::clamp(variant, 0, 2)];
}

PreviewContact previewContact()
{
    // The gradient repeats that of the first row in previewChats, the open chat, so the two have
    // to change together.
    return {QStringLiteral("Алина Воронцова"), QStringLiteral("АВ"),
        QStringLiteral("linear-gradient(135deg,#C05CFF,#7C5CFF)")};
}

const std::vector<PreviewChat> &previewChats()
{
    static const std::vector<PreviewChat> chats = {
        {QStringLiteral("Алина"), QStringLiteral("linear-gradient(135deg,#C05CFF,#7C5CFF)")},
        {QStringLiteral("Команда"), QStringLiteral("linear-gradient(135deg,#7C5CFF,#4F46E5)")},
        {QStringLiteral("Марк"), QStringLiteral("linear-gradient(135deg,#5C8CFF,#7C5CFF)")},
        {QStringLiteral("Папа"), QStringLiteral("linear-gradient(135deg,#FF8A5C,#FF5C7A)")},
    };
    return chats;
}

const std::vector<PreviewMessage> &previewMessages()
{
    static const std::vector<PreviewMessage> messages = {
        {QStringLiteral("Привет! Глянул новый дизайн — выглядит шикарно ✨"), false},
        {QStringLiteral("Спасибо! Это всё стекло и фиолетовый акцент 💜"), true},
        {QStringLiteral("Двигай ползунки — стекло меняется прямо здесь 👀"), false},
    };
    return messages;
}

QColor glassPlateColor(double darkness)
{
    // Clamping keeps the blend between its two end colours: a darkness of 1.4 gives the same plate
    // as 1.
    return theme::lerpColor(QColor(Qt::white), QColor::fromRgba(0xFF110C20), std::clamp(darkness, 0.0, 1.0));
}

QColor swatchRingColor(const QColor &swatch, double darkness)
{
    return theme::lerpColor(swatch, QColor(Qt::white), std::clamp(darkness, 0.0, 1.0));
}

} // namespace settings
