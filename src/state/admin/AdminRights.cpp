/*
 * Turns the admin pages' numbers into what they display and back: rights and permission masks into
 * rows, start values and toggles, timestamps into ages and restriction ends, an invite link into
 * its card, and settings values into positions in a choice list. A page gets its first mask from a
 * start function, draws it through the rows and changes it with the bit toggle. The functions keep
 * no state beyond constant tables built on first use. The current time comes in as a parameter, so
 * equal arguments give equal times and ages.
 */
#include "state/admin/AdminRights.h"

#include "util/InviteLinks.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace state::admin {

// Kinds other than "channel" get the group rows. A bit has the same number in both tables where
// both have it, so 2 is deleting messages in either, while 4 and 8 appear just for groups and 64
// and 128 just for channels.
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
    // A copy, so that erasing a row below leaves the shared static table whole for the next call.
    std::vector<BitRow> rows = kind == QLatin1String("channel") ? channel : group;
    // Bit 32 lets an admin appoint admins; hiding its row means a non-owner cannot switch it here,
    // though a mask that already holds it keeps it.
    if (myRole != QLatin1String("owner"))
        std::erase_if(rows, [](const BitRow &row) { return row.bit == 32; });
    return rows;
}

std::vector<BitRow> permissionRows()
{
    // These bits are a numbering of their own: 1 is writing messages here but changing the info in
    // rightsRows, so a permissions mask must not be mixed with a rights mask.
    return {{1, QStringLiteral("Писать сообщения")}, {2, QStringLiteral("Отправлять медиа")},
        {4, QStringLiteral("Стикеры и GIF")}, {8, QStringLiteral("Опросы")}, {16, QStringLiteral("Ссылки")},
        {32, QStringLiteral("Добавлять участников")}, {64, QStringLiteral("Закреплять сообщения")},
        {128, QStringLiteral("Менять инфо чата")}};
}

qint64 toggleBit(qint64 mask, qint64 bit, bool on)
{
    // toggleBit(31, 4, false) gives 27, and toggleBit(27, 4, true) gives 31 again; repeating
    // either call changes nothing more.
    return on ? (mask | bit) : (mask & ~bit);
}

qint64 defaultAdminRights(const QString &kind)
{
    // Each number is the sum of the kind's rows without bit 32: 1+2+16+64+128 = 211 and 1+2+4+8+16
    // = 31. A row added to rightsRows stays off for new admins until its bit is added here too.
    return kind == QLatin1String("channel") ? 211 : 31;
}

qint64 startingRights(const QString &kind, const std::optional<model::ChatMember> &member)
{
    // A stored mask is used just for someone who is an admin now; a plain member, or an admin
    // whose mask is 0, starts from the defaults.
    if (member && member->role == QLatin1String("admin") && member->adminRights != 0)
        return member->adminRights;
    return defaultAdminRights(kind);
}

qint64 durationUntilForIndex(int index, qint64 nowMs)
{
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
    if (!admin)
        return std::nullopt;
    return admin->defaultPerms;
}

bool memberMenuShown(bool canManage, const model::ChatMember &member, const QString &ownerId, const QString &myId)
{
    if (!canManage || member.role == QLatin1String("owner"))
        return false;
    // The second owner test works by id and covers a record whose role does not say "owner"; an
    // empty ownerId means unknown and must not be compared.
    if (!ownerId.isEmpty() && member.id == ownerId)
        return false;
    return member.id != myId;
}

InviteCard inviteCard(const model::InviteLink &link, qint64 nowMs)
{
    InviteCard card;
    const bool usable = link.usableAt(nowMs);
    // Limit 10 with 3 uses gives "3/10". Without a limit the count appears from the first use on,
    // so an unused unlimited link leaves the field empty.
    if (link.usageLimit >= 1)
        card.usage = QStringLiteral("%1/%2").arg(link.uses).arg(link.usageLimit);
    else if (link.uses > 0)
        card.usage = QStringLiteral("%1 вступлений").arg(link.uses);
    if (link.expiresAt > 0)
        card.expiry = QStringLiteral("до ")
            + QDateTime::fromMSecsSinceEpoch(link.expiresAt).toString(QStringLiteral("dd.MM HH:mm"));
    // Revoked is tested first because it is the more exact reason; the general wording is left for
    // a link that is unusable in another way.
    if (link.revoked)
        card.state = QStringLiteral("Отозвана");
    else if (!usable)
        card.state = QStringLiteral("Недействительна");
    card.copyable = usable;
    card.webLink = util::talvikLink(link.token);
    return card;
}

QString actionVerb(const QString &code)
{
    static const QHash<QString, QString> verbs = {{QStringLiteral("ban"), QStringLiteral("заблокировал(а)")},
        {QStringLiteral("unban"), QStringLiteral("разблокировал(а)")},
        {QStringLiteral("restrict"), QStringLiteral("ограничил(а)")},
        {QStringLiteral("promote"), QStringLiteral("назначил(а) админом")},
        {QStringLiteral("demote"), QStringLiteral("снял(а) права с")},
        {QStringLiteral("remove"), QStringLiteral("удалил(а)")},
        {QStringLiteral("transfer"), QStringLiteral("передал(а) владение")},
        {QStringLiteral("perms_change"), QStringLiteral("изменил(а) права участников")},
        {QStringLiteral("info_change"), QStringLiteral("изменил(а) информацию")},
        {QStringLiteral("delete_message"), QStringLiteral("удалил(а) сообщение")},
        {QStringLiteral("pin"), QStringLiteral("закрепил(а) сообщение")},
        {QStringLiteral("join"), QStringLiteral("присоединился(ась)")},
        {QStringLiteral("leave"), QStringLiteral("вышел(а)")}, {QStringLiteral("add"), QStringLiteral("добавил(а)")},
        {QStringLiteral("avatar_change"), QStringLiteral("изменил(а) аватар")},
        {QStringLiteral("settings_change"), QStringLiteral("изменил(а) настройки")},
        {QStringLiteral("link_create"), QStringLiteral("создал(а) ссылку-приглашение")},
        {QStringLiteral("link_revoke"), QStringLiteral("отозвал(а) ссылку-приглашение")},
        {QStringLiteral("tag_change"), QStringLiteral("изменил(а) тег")},
        {QStringLiteral("name_change"), QStringLiteral("изменил(а) название")}};
    // The code doubles as the fallback value, so an action missing from the table still shows
    // something.
    return verbs.value(code, code);
}

Age actionAge(qint64 atMs, qint64 nowMs)
{
    if (atMs < 1)
        return {};
    // Divisions round down: 90 minutes is past the 60-minute bound and gives 1 hour, 36 hours
    // gives 1 day. A time slightly ahead of nowMs makes the difference negative and falls under
    // "только что".
    const qint64 elapsedMs = nowMs - atMs;
    const qint64 minutes = elapsedMs / 60'000;
    if (minutes < 1)
        return {0, QStringLiteral("только что")};
    if (minutes < 60)
        return {minutes, QStringLiteral("мин")};
    if (const qint64 hours = elapsedMs / 3'600'000; hours < 24)
        return {hours, QStringLiteral("ч")};
    return {elapsedMs / 86'400'000, QStringLiteral("дн")};
}

const std::vector<int> &slowModeChoices()
{
    static const std::vector<int> seconds = {0, 10, 30, 60, 300};
    return seconds;
}

const std::vector<int> &autoDeleteChoices()
{
    static const std::vector<int> days = {0, 1, 7, 31};
    return days;
}

int choiceIndex(const std::vector<int> &choices, int value)
{
    const auto it = std::find(choices.begin(), choices.end(), value);
    // With the slow mode choices, 60 gives 3 and 45 gives -1; a caller has to test for -1 before
    // using the result as an index.
    return it == choices.end() ? -1 : int(it - choices.begin());
}

} // namespace state::admin
