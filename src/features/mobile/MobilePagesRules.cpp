/*
 * Computes what the mobile pages show from plain values, with no state and no access to views or
 * the app. Callers pass in colours, counts, ids or rights and get back finished strings, reordered
 * lists or tables, while scale and colour comparisons go to SettingsFormat, so these pages follow
 * the same rules as the settings.
 */
#include "MobilePagesRules.h"

#include "features/settings/SettingsFormat.h"

#include <algorithm>

namespace mobile {

QString profileCoverCss(const QString &banner, const QColor &coverA, const QColor &coverB)
{
    // A prefix test: a banner in another form, even with a leading space, falls through to the
    // cover colours.
    if (banner.startsWith(QLatin1String("linear-gradient")))
        return banner;
    // HexRgb leaves out alpha, because Qt's eight-digit form puts alpha first and CSS reads it
    // last.
    return QStringLiteral("linear-gradient(135deg,%1,%2)")
        .arg(coverA.name(QColor::HexRgb), coverB.name(QColor::HexRgb));
}

int guildIconCount(int unread, int mentions)
{
    // Negative counts are treated as 0 before adding, so -1 unread and 3 mentions give 3, not 2.
    return std::max(0, unread) + std::max(0, mentions);
}

QStringList reorderedIds(const QStringList &ids, int from, int to)
{
    if (from < 0 || from >= ids.size() || to < 0 || to > ids.size())
        return ids;
    QStringList out = ids;
    const QString moved = out.takeAt(from);
    // Taking the row out shifts the later ones up by one, hence to - 1 on the way down. With a, b,
    // c, d, moving 0 to 3 gives b, c, a, d; moving 3 to 1 gives a, d, b, c. A drop at from or from
    // + 1 changes nothing.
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
    // Either right opens the settings, while the icon entry below needs canManageGuild itself.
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
    // Delete and leave exclude each other. With no rights at all the menu is members, leave,
    // archive.
    if (r.owner)
        out.push_back({QStringLiteral("delete"), QStringLiteral("Удалить сервер"), Tone::Danger});
    else
        out.push_back({QStringLiteral("leave"), QStringLiteral("Покинуть сервер"), Tone::Danger});
    out.push_back({QStringLiteral("archive"), QStringLiteral("Архивировать сервер"), Tone::Plain});
    return out;
}

double fontSliderFraction(double scale)
{
    return settings::SettingsFormat::scaleFraction(scale);
}

double fontScaleAt(double x, double width)
{
    // A slider without a width yet counts as fraction 0, which avoids dividing by zero.
    return settings::SettingsFormat::scaleAt(width > 0 ? x / width : 0.0);
}

bool accentMarked(const QColor &swatch, const QColor &accent)
{
    return settings::SettingsFormat::sameColor(swatch, accent);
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
