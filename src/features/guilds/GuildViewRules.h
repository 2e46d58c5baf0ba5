#pragma once

#include "models/AuditEntry.h"
#include "models/GuildMemberInfo.h"
#include "models/GuildSnapshot.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace guilds {

// The count a rail button shows: mentions when there are any, else the unread messages of channels that
// are not muted.
int railCount(int mentions, int unread);
// A count badge's text: "" for none, the count below 100, "99+" from 100 on.
QString badgeText(qint64 count);

// One row of the channel sidebar.
struct SidebarRow
{
    enum Kind {
        Category,
        Channel,
        Voice,
    };
    Kind kind = Channel;
    QString id;
    QString name;
    QString channelKind; // "guild_text", "guild_voice" or "guild_news"
    bool collapsed = false;
    qint64 unread = 0;
    qint64 mentions = 0;
    bool muted = false;

    bool operator==(const SidebarRow &) const = default;
};

// The sidebar's rows: channels outside any category first, then each category by position with its
// channels by position; a collapsed category keeps its occupied voice channels and its unread channels
// that are not muted; a channel whose category is gone is not listed.
std::vector<SidebarRow> sidebarRows(const model::GuildSnapshot &snapshot, const QSet<QString> &collapsed,
    const std::function<bool(const QString &)> &voiceOccupied);
// The badge of a channel row: mentions of a channel that is not muted, else its unread count when it is
// highlighted (unread and not muted); 0 for none.
qint64 channelBadge(const SidebarRow &row);

// One row of the member list: a section header or a member.
struct MemberRow
{
    bool header = false;
    QString title; // headers: the title as shown ("РОЛЬ — 2")
    int memberIndex = -1; // members: the index in the loaded list
    bool dimmed = false;
};

// Hoisted roles (highest first, never the everyone role) take their holders first, each member once under
// the highest; the rest go to "В сети" and "Не в сети" (dimmed). Without a snapshot there are no role sections.
std::vector<MemberRow> memberSections(const QList<model::GuildMemberInfo> &members,
    const model::GuildSnapshot *snapshot, const std::function<bool(const QString &)> &online,
    const QString &onlineTitle, const QString &offlineTitle);

// What the member menu offers besides the profile.
struct MemberMenu
{
    bool timeout = false;
    bool kick = false;
    bool ban = false;
    bool operator==(const MemberMenu &) const = default;
};
MemberMenu memberMenu(qint64 myPerms, bool iAmOwner, bool memberIsOwner);

// What the guild menu offers.
struct GuildMenu
{
    bool settings = false;
    bool createItems = false; // "Создать канал", "Создать категорию" and the divider
    bool deleteGuild = false; // else "Покинуть сервер"
    bool operator==(const GuildMenu &) const = default;
};
GuildMenu guildMenu(bool canManageRoles, bool canManageChannels, bool iAmOwner);

// The slug an invite field leads to: an invite link's slug, else the text trimmed without one leading "@".
QString slugOf(const QString &text);

// The time-out clock shows only while the time-out lasts.
bool timedOut(const model::GuildMemberInfo &member, qint64 nowMs);
QString displayName(const model::GuildMemberInfo &member);

// One permission row of the role editor.
struct PermissionBit
{
    QString group;
    QString title;
    QString hint;
    qint64 bit = 0;
};
const std::vector<PermissionBit> &permissionTable();
// The mask with only `bit` flipped.
qint64 togglePermission(qint64 mask, qint64 bit);
inline constexpr qint64 kNewRoleMask = 49409;

} // namespace guilds
