/*
 * Derives what the guild views draw from model data: sidebar rows, member list sections, badge
 * texts, menu flags and role editor entries. Results depend on the arguments alone; the one thing
 * kept between calls is the constant permission table. Sidebar rows carry raw unread and mention
 * counts, which channelBadge then reduces to a number that badgeText can format. Member rows point
 * back into the caller's list by index, while sidebar rows copy their data. The permission masks
 * tested for menus use the same bit values that the table lists and togglePermission flips.
 */
#include "features/guilds/GuildViewRules.h"

#include "util/InviteLinks.h"

#include <algorithm>
#include <map>

namespace guilds {

// Mentions replace the unread count and are not added to it: 2 mentions and 30 unread give 2,
// while 0 and 30 give 30. No muting is applied here, so the caller must pass counts that already
// leave muted channels out.
int railCount(int mentions, int unread)
{
    return mentions >= 1 ? mentions : unread;
}

QString badgeText(qint64 count)
{
    // Negative counts are treated like zero and give no badge.
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

std::vector<SidebarRow> sidebarRows(const model::GuildSnapshot &snapshot, const QSet<QString> &collapsed,
    const std::function<bool(const QString &)> &voiceOccupied)
{
    QList<model::GuildCategory> categories = snapshot.categories;
    // The sort is stable, so categories with equal positions keep their snapshot order and rows do
    // not swap places between calls.
    std::stable_sort(categories.begin(), categories.end(),
        [](const model::GuildCategory &a, const model::GuildCategory &b) { return a.position < b.position; });
    // Groups channels by category so that each category finds its own in one lookup. The pointers
    // refer into snapshot.channels, so they must not outlive this call; rowOf copies what a row
    // needs.
    std::map<QString, std::vector<const model::Chat *>> byParent;
    for (const model::Chat &c : snapshot.channels)
        byParent[c.parentId].push_back(&c);
    for (auto &[parent, list] : byParent)
        std::stable_sort(list.begin(), list.end(), [](auto *a, auto *b) { return a->position < b->position; });
    const auto rowOf = [](const model::Chat &c) {
        SidebarRow row;
        row.kind = c.kind == QLatin1String("guild_voice") ? SidebarRow::Voice : SidebarRow::Channel;
        row.id = c.id;
        row.name = c.name;
        row.channelKind = c.kind;
        row.unread = c.unread;
        row.mentions = c.mentionCount;
        row.muted = c.mute;
        return row;
    };
    std::vector<SidebarRow> rows;
    // Null and empty strings compare equal, so channels with either kind of parentId land here. If
    // there are none, the lookup adds an empty list and the loop does nothing.
    for (const model::Chat *c : byParent[QString()])
        rows.push_back(rowOf(*c));
    for (const model::GuildCategory &cat : categories) {
        SidebarRow header;
        header.kind = SidebarRow::Category;
        header.id = cat.id;
        header.name = cat.name;
        header.collapsed = collapsed.contains(cat.id);
        // The header goes in before the channels are looked up, so a category without channels
        // still shows.
        rows.push_back(header);
        const auto it = byParent.find(cat.id);
        if (it == byParent.end())
            continue;
        for (const model::Chat *c : it->second) {
            SidebarRow row = rowOf(*c);
            if (header.collapsed) {
                // The callback may be unset, and calling an empty std::function throws, hence the
                // test before the call. An occupied voice channel stays visible even when it is
                // muted.
                const bool occupiedVoice = row.kind == SidebarRow::Voice && voiceOccupied && voiceOccupied(c->id);
                if (occupiedVoice) {
                    rows.push_back(row);
                } else if (row.unread >= 1 && !row.muted) {
                    row.kind = SidebarRow::Channel; // an empty voice channel with news shows as a plain row
                    rows.push_back(row);
                }
                continue;
            }
            rows.push_back(row);
        }
    }
    return rows;
}

qint64 channelBadge(const SidebarRow &row)
{
    // A muted channel gives 0 whatever its counts. Otherwise 2 mentions and 10 unread give 2, and
    // 0 mentions and 10 unread give 10.
    if (row.mentions > 0 && !row.muted)
        return row.mentions;
    if (row.unread >= 1 && !row.muted)
        return row.unread;
    return 0;
}

// Rows hold positions in `members`, so they are valid only while that list keeps its order; build
// them again after it changes.
std::vector<MemberRow> memberSections(const QList<model::GuildMemberInfo> &members,
    const model::GuildSnapshot *snapshot, const std::function<bool(const QString &)> &online,
    const QString &onlineTitle, const QString &offlineTitle)
{
    std::vector<MemberRow> rows;
    const auto header = [&](const QString &title, qsizetype count) {
        MemberRow row;
        row.header = true;
        row.title = title.toUpper() + QStringLiteral(" — ") + QString::number(count);
        rows.push_back(row);
    };
    // Marks members already listed under a role. With roles at positions 5 and 3, a member holding
    // both is placed under 5 and skipped for 3 and for the online and offline sections.
    std::vector<bool> placed(size_t(members.size()), false);
    if (snapshot) {
        QList<model::GuildRole> roles = snapshot->roles;
        std::stable_sort(roles.begin(), roles.end(),
            [](const model::GuildRole &a, const model::GuildRole &b) { return a.position > b.position; });
        for (const model::GuildRole &role : roles) {
            // The role that shares the guild's id is the everyone role, which would otherwise take
            // every remaining holder.
            if (!role.hoist || role.id == snapshot->guild.id)
                continue;
            // Holders are gathered before anything is added because the header shows their number,
            // and a role with nobody left to list gets no header.
            std::vector<int> holders;
            for (int i = 0; i < members.size(); ++i)
                if (!placed[size_t(i)] && members[i].roleIds.contains(role.id))
                    holders.push_back(i);
            if (holders.empty())
                continue;
            header(role.name, qsizetype(holders.size()));
            for (int i : holders) {
                placed[size_t(i)] = true;
                rows.push_back({false, {}, i, false});
            }
        }
    }
    // Splits the members no role has taken. Without an `online` callback they all count as
    // offline.
    std::vector<int> on;
    std::vector<int> off;
    for (int i = 0; i < members.size(); ++i) {
        if (placed[size_t(i)])
            continue;
        (online && online(members[i].userId) ? on : off).push_back(i);
    }
    if (!on.empty()) {
        header(onlineTitle, qsizetype(on.size()));
        for (int i : on)
            rows.push_back({false, {}, i, false});
    }
    if (!off.empty()) {
        header(offlineTitle, qsizetype(off.size()));
        for (int i : off)
            rows.push_back({false, {}, i, true});
    }
    return rows;
}

// Nobody gets actions against the owner, not even an administrator. For other members, being the
// owner or having the administrator bit 0x800000 grants all three actions; otherwise each needs
// its own bit, so 0x300000 allows kick and ban but not time-out.
MemberMenu memberMenu(qint64 myPerms, bool iAmOwner, bool memberIsOwner)
{
    if (memberIsOwner)
        return {};
    const auto can = [&](qint64 bit) { return iAmOwner || (myPerms & 0x800000) != 0 || (myPerms & bit) != 0; };
    // Filled by position, so the order must stay that of the fields: timeout, kick, ban. The bits
    // must match the permissionTable rows.
    return {can(0x400000), can(0x100000), can(0x200000)};
}

GuildMenu guildMenu(bool canManageRoles, bool canManageChannels, bool iAmOwner)
{
    return {canManageRoles, canManageChannels, iAmOwner};
}

// A link found in the text wins. Otherwise " @team " becomes "team", and "@@team" becomes "@team"
// since just one sign is cut.
QString slugOf(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (const auto slug = util::talvikSlugIn(trimmed))
        return *slug;
    return trimmed.startsWith(u'@') ? trimmed.mid(1) : trimmed;
}

bool timedOut(const model::GuildMemberInfo &member, qint64 nowMs)
{
    // Both values must be milliseconds on the same clock. The time-out is over at the very moment
    // nowMs equals timeoutUntil.
    return nowMs < member.timeoutUntil;
}

QString displayName(const model::GuildMemberInfo &member)
{
    return member.nick.isEmpty() ? member.name : member.nick;
}

const std::vector<PermissionBit> &permissionTable()
{
    // Built on the first call and kept until exit, so the returned reference stays valid. Rows are
    // in display order by group, not by bit: 8192 stands before 4096, and 32 sits among the
    // moderation rows.
    static const std::vector<PermissionBit> table = {
        {QStringLiteral("Общие"), QStringLiteral("Просматривать каналы"),
            QStringLiteral("Видеть каналы сервера (кроме закрытых оверрайдами)"), 1},
        {QStringLiteral("Общие"), QStringLiteral("Управлять каналами"),
            QStringLiteral("Создавать, редактировать и удалять каналы и категории"), 2},
        {QStringLiteral("Общие"), QStringLiteral("Управлять ролями"),
            QStringLiteral("Создавать и назначать роли ниже своей"), 4},
        {QStringLiteral("Общие"), QStringLiteral("Управлять сервером"),
            QStringLiteral("Название, иконка, @тег, инвайты"), 8},
        {QStringLiteral("Общие"), QStringLiteral("Создавать приглашения"), QStringLiteral("Приглашать людей по ссылке"),
            16},
        {QStringLiteral("Общие"), QStringLiteral("Менять свой ник"), {}, 64},
        {QStringLiteral("Общие"), QStringLiteral("Менять чужие ники"), {}, 128},
        {QStringLiteral("Текст"), QStringLiteral("Отправлять сообщения"), {}, 256},
        {QStringLiteral("Текст"), QStringLiteral("Прикреплять файлы"), {}, 1024},
        {QStringLiteral("Текст"), QStringLiteral("Ставить реакции"), {}, 2048},
        {QStringLiteral("Текст"), QStringLiteral("Управлять сообщениями"),
            QStringLiteral("Удалять чужие и закреплять любые"), 8192},
        {QStringLiteral("Текст"), QStringLiteral("Упоминать @everyone"),
            QStringLiteral("Присылать уведомление всем участникам"), 4096},
        {QStringLiteral("Голос"), QStringLiteral("Подключаться"), {}, 16384},
        {QStringLiteral("Голос"), QStringLiteral("Говорить"), {}, 32768},
        {QStringLiteral("Голос"), QStringLiteral("Демонстрация экрана"), {}, 65536},
        {QStringLiteral("Голос"), QStringLiteral("Мьютить участников"), {}, 131072},
        {QStringLiteral("Модерация"), QStringLiteral("Кикать участников"), {}, 1048576},
        {QStringLiteral("Модерация"), QStringLiteral("Банить участников"), {}, 2097152},
        {QStringLiteral("Модерация"), QStringLiteral("Отправлять в таймаут"),
            QStringLiteral("Временно запрещать писать и говорить"), 4194304},
        {QStringLiteral("Модерация"), QStringLiteral("Просматривать журнал аудита"), {}, 32},
        {QStringLiteral("Всё"), QStringLiteral("Администратор"), QStringLiteral("Все права; обходит все оверрайды"),
            8388608},
    };
    return table;
}

qint64 togglePermission(qint64 mask, qint64 bit)
{
    // Expects a single bit: mask 5 with bit 4 gives 1, and mask 1 with bit 4 gives 5. If several
    // bits were passed, one of them being set would clear them all.
    return (mask & bit) ? (mask & ~bit) : (mask | bit);
}

} // namespace guilds
