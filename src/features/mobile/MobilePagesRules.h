#pragma once

#include "features/settings/AppearanceChoices.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The narrow layout's profile, guilds and appearance pages: their tables and small rules, free of views.
namespace mobile {

// ---- profile page

// The banner's gradient: the own banner when it is a linear gradient, else the theme's cover colours.
QString profileCoverCss(const QString &banner, const QColor &coverA, const QColor &coverB);

// ---- guilds tab

// A rail icon's count: unread messages and mentions together.
int guildIconCount(int unread, int mentions);

// The ids of one channel group after the row at `from` was dropped before position `to` (0..size): it lands
// at to - 1 when it moved down, else at to. Positions outside the group leave the order as it was.
QStringList reorderedIds(const QStringList &ids, int from, int to);

// One entry of the guild menu.
struct GuildMenuEntry
{
    enum class Tone { Plain, Accent, Danger };
    QString
        key; // "invite", "members", "settings", "icon", "channel", "category", "reorder", "delete", "leave", "archive"
    QString label;
    Tone tone = Tone::Plain;
    bool operator==(const GuildMenuEntry &) const = default;
};

struct GuildMenuRights
{
    bool canInvite = false;
    bool canManage = false; // channels
    bool canManageRoles = false;
    bool canManageGuild = false;
    bool owner = false;
    bool reorderOffered = false; // the channel pane can turn reorder mode on
};

// The entries the guild menu shows, in order.
std::vector<GuildMenuEntry> guildMenuEntries(const GuildMenuRights &rights);

// ---- appearance page (its tables are the settings' appearance choices)

// Where the font slider's knob stands for a scale: 0..1.
double fontSliderFraction(double scale);
// The scale a tap or drag at x of a slider `width` wide asks for: a step of 0.05, kept to two decimals.
double fontScaleAt(double x, double width);

using settings::accentSwatches;
using settings::GlassStyle;
using settings::glassStyles;
using settings::kMoreAccent;
using settings::ThemeCard;
using settings::themeCards;
// A swatch is marked when its 32-bit colour equals the accent.
bool accentMarked(const QColor &swatch, const QColor &accent);

struct WallpaperTile
{
    QString id;
    QString label;
    QString gradient;
    bool operator==(const WallpaperTile &) const = default;
};
// The six tiles in grid order; "mono" follows the theme.
std::vector<WallpaperTile> wallpaperTiles(bool dark);

} // namespace mobile
