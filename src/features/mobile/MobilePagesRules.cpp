#include "MobilePagesRules.h"

#include <algorithm>
#include <cmath>

namespace mobile {

QString profileCoverCss(const QString &banner, const QColor &coverA, const QColor &coverB)
{
    if (banner.startsWith(QLatin1String("linear-gradient")))
        return banner;
    return QStringLiteral("linear-gradient(135deg,%1,%2)")
        .arg(coverA.name(QColor::HexRgb), coverB.name(QColor::HexRgb));
}

int guildIconCount(int unread, int mentions)
{
    return std::max(0, unread) + std::max(0, mentions);
}

QStringList reorderedIds(const QStringList &ids, int from, int to)
{
    if (from < 0 || from >= ids.size() || to < 0 || to > ids.size())
        return ids;
    QStringList out = ids;
    const QString moved = out.takeAt(from);
    out.insert(from < to ? to - 1 : to, moved);
    return out;
}

std::vector<GuildMenuEntry> guildMenuEntries(const GuildMenuRights &r)
{
    using Tone = GuildMenuEntry::Tone;
    std::vector<GuildMenuEntry> out;
    if (r.canInvite)
        out.push_back({QStringLiteral("invite"), QStringLiteral("Пригласить"), Tone::Accent});
    out.push_back({QStringLiteral("members"), QStringLiteral("Участники"), Tone::Plain});
    if (r.canManageRoles || r.canManageGuild)
        out.push_back({QStringLiteral("settings"), QStringLiteral("Настройки сервера"), Tone::Plain});
    if (r.canManageGuild)
        out.push_back({QStringLiteral("icon"), QStringLiteral("Сменить иконку"), Tone::Plain});
    if (r.canManage) {
        out.push_back({QStringLiteral("channel"), QStringLiteral("Создать канал"), Tone::Plain});
        out.push_back({QStringLiteral("category"), QStringLiteral("Создать категорию"), Tone::Plain});
        if (r.reorderOffered)
            out.push_back({QStringLiteral("reorder"), QStringLiteral("Порядок каналов"), Tone::Plain});
    }
    if (r.owner)
        out.push_back({QStringLiteral("delete"), QStringLiteral("Удалить сервер"), Tone::Danger});
    else
        out.push_back({QStringLiteral("leave"), QStringLiteral("Покинуть сервер"), Tone::Danger});
    out.push_back({QStringLiteral("archive"), QStringLiteral("Архивировать сервер"), Tone::Plain});
    return out;
}

double fontSliderFraction(double scale)
{
    return std::clamp((scale - kFontScaleMin) / (kFontScaleMax - kFontScaleMin), 0.0, 1.0);
}

double fontScaleAt(double x, double width)
{
    const double f = width > 0 ? std::clamp(x / width, 0.0, 1.0) : 0.0;
    // std::round rounds half away from zero; the middle lands just below a half step in double arithmetic.
    const double stepped = std::round((kFontScaleMin + (kFontScaleMax - kFontScaleMin) * f) / 0.05) * 0.05;
    return std::round(stepped * 100.0) / 100.0;
}

const std::vector<ThemeCard> &themeCards()
{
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

bool accentMarked(const QColor &swatch, const QColor &accent)
{
    return swatch.rgba() == accent.rgba();
}

std::vector<WallpaperTile> wallpaperTiles(bool dark)
{
    return {
        {QStringLiteral("purple"), QStringLiteral("Фиолет"), QStringLiteral("linear-gradient(135deg,#7C5CFF,#5B3BE8)")},
        {QStringLiteral("blue"), QStringLiteral("Синий"), QStringLiteral("linear-gradient(135deg,#5C8CFF,#3B6BE8)")},
        {QStringLiteral("pink"), QStringLiteral("Розовый"), QStringLiteral("linear-gradient(135deg,#FF5C9E,#C05CFF)")},
        {QStringLiteral("green"), QStringLiteral("Зелёный"), QStringLiteral("linear-gradient(135deg,#3DDC97,#1FA866)")},
        {QStringLiteral("mono"), QStringLiteral("Моно"),
            dark ? QStringLiteral("linear-gradient(135deg,#2A2440,#16121F)")
                 : QStringLiteral("linear-gradient(135deg,#E8E4F2,#CFC9DE)")},
        {QStringLiteral("custom"), QStringLiteral("Свой"), QStringLiteral("linear-gradient(135deg,#A855F7,#5B3BE8)")},
    };
}

} // namespace mobile
