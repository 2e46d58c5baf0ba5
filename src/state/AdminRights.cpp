/*
 * Free functions that turn bit masks, a chosen duration and invite links into values a view can
 * show. Rows pair one bit with its label, toggleBit edits a mask by such a bit, and the starting
 * functions give the mask an editor opens with. Nothing is remembered between calls, and the
 * current time comes in as epoch milliseconds.
 */
#include "state/AdminRights.h"

#include "util/InviteLinks.h"

#include <QDateTime>
#include <QStringList>

namespace state::admin {

// Both tables give a shared bit the same number (1, 2, 16, 32); 4 and 8 appear for groups only, 64
// and 128 for channels only. The bits of permissionRows are numbered separately, so the two kinds
// of mask must not be mixed: 4 bans members here but allows stickers there.
std::vector<BitRow> rightsRows(const QString &kind, const QString &myRole)
{
    static const std::vector<BitRow> group
        = {{1, QStringLiteral("Менять инфо")}, {2, QStringLiteral("Удалять сообщения")},
            {4, QStringLiteral("Банить участников")}, {8, QStringLiteral("Закреплять сообщения")},
            {16, QStringLiteral("Приглашать участников")}, {32, QStringLiteral("Назначать админов")}};
    static const std::vector<BitRow> channel
        = {{1, QStringLiteral("Менять инфо")}, {64, QStringLiteral("Публиковать посты")},
            {128, QStringLiteral("Редактировать чужие")}, {2, QStringLiteral("Удалять сообщения")},
            {16, QStringLiteral("Добавлять подписчиков")}, {32, QStringLiteral("Назначать админов")}};
    std::vector<BitRow> rows = kind == QLatin1String("channel") ? channel : group;
    // Every role other than owner, the empty one included, loses the row for appointing admins.
    // The erase works on a copy, so the static tables stay whole.
    if (myRole != QLatin1String("owner"))
        std::erase_if(rows, [](const BitRow &row) { return row.bit == 32; });
    return rows;
}

std::vector<BitRow> permissionRows()
{
    return {{1, QStringLiteral("Писать сообщения")}, {2, QStringLiteral("Отправлять медиа")},
        {4, QStringLiteral("Стикеры и GIF")}, {8, QStringLiteral("Опросы")}, {16, QStringLiteral("Ссылки")},
        {32, QStringLiteral("Добавлять участников")}, {64, QStringLiteral("Закреплять сообщения")},
        {128, QStringLiteral("Менять инфо чата")}};
}

qint64 toggleBit(qint64 mask, qint64 bit, bool on)
{
    // With mask 31 and bit 4, off gives 27 and on leaves 31.
    return on ? (mask | bit) : (mask & ~bit);
}

qint64 defaultAdminRights(const QString &kind)
{
    // 211 is 1 + 2 + 16 + 64 + 128 and 31 is 1 + 2 + 4 + 8 + 16: each is the full table of its
    // kind without 32, so appointing admins has to be switched on by hand. A new row in rightsRows
    // stays off until its bit is added here.
    return kind == QLatin1String("channel") ? 211 : 31;
}

qint64 startingRights(const QString &kind, const std::optional<model::ChatMember> &member)
{
    // A stored mask of 0 counts as not set and falls through to the defaults.
    if (member && member->role == QLatin1String("admin") && member->adminRights != 0)
        return member->adminRights;
    return defaultAdminRights(kind);
}

qint64 durationUntilForIndex(int index, qint64 nowMs)
{
    // The cases add 1, 7 and 30 days in milliseconds; any other index gives a plain 0 instead of a
    // time.
    switch (index) {
    case 0:
        return nowMs + 86'400'000LL;
    case 1:
        return nowMs + 604'800'000LL;
    case 2:
        return nowMs + 2'592'000'000LL;
    default:
        return 0;
    }
}

std::optional<qint64> startingPermissions(const model::ChatAdminState *admin)
{
    // An empty result means there is no state to read, which a mask of 0 could not express.
    if (!admin)
        return std::nullopt;
    return admin->defaultPerms;
}

bool memberMenuShown(bool canManage, const model::ChatMember &member, const QString &ownerId, const QString &myId)
{
    if (!canManage || member.role == QLatin1String("owner"))
        return false;
    // The owner is also matched by id, in case the role does not say so. An empty ownerId is
    // skipped, so it cannot match a member whose id is empty.
    if (!ownerId.isEmpty() && member.id == ownerId)
        return false;
    return member.id != myId;
}

InviteCard inviteCard(const model::InviteLink &link, qint64 nowMs)
{
    InviteCard card;
    const bool usable = link.usableAt(nowMs);
    // With a limit of 10 and 3 uses the card reads 3/10. Without a limit the count shows from the
    // first use on, and before that the field stays empty.
    if (link.usageLimit >= 1)
        card.usage = QStringLiteral("%1/%2").arg(link.uses).arg(link.usageLimit);
    else if (link.uses > 0)
        card.usage = QStringLiteral("%1 вступлений").arg(link.uses);
    if (link.expiresAt > 0)
        card.expiry = QStringLiteral("до ")
            + QDateTime::fromMSecsSinceEpoch(link.expiresAt).toString(QStringLiteral("dd.MM HH:mm"));
    // Revoked is tested first so that such a link gets its own label instead of the general
    // invalid one.
    if (link.revoked)
        card.state = QStringLiteral("Отозвана");
    else if (!usable)
        card.state = QStringLiteral("Недействительна");
    card.copyable = usable;
    card.webLink = util::talvikLink(link.token);
    return card;
}

} // namespace state::admin
