/*
 * Computes what the narrow chat screen shows from plain values: header texts, the unread total of
 * other chats, the peek's menu, and the sizes and offsets of the chrome. The functions keep no
 * state between calls, so a caller gathers the facts, calls again when one changes and compares or
 * publishes the result itself. The menu keys produced here are the ones MobileChatPeekModel::act()
 * matches, so the two must change together.
 */
#include "features/mobilechat/MobileChatRules.h"

#include "features/chat/ChatHeaderModel.h"
#include "features/chat/ChatMenuRules.h"
#include "l10n/L10n.h"
#include "state/live/ChatLabels.h"

#include <algorithm>

namespace mobilechat {

HeaderTexts headerTexts(const HeaderFacts &f)
{
    HeaderTexts t;
    // A thread returns early, which leaves the tone at Sub and both verified and canCall false,
    // whatever the chat itself says.
    if (f.thread) {
        t.title = l10n::tr(QStringLiteral("Обсуждение"));
        t.subtitle = chat::ChatHeaderModel::threadCountLine(f.threadComments);
        return t;
    }
    const model::Chat &c = f.chat;
    const bool channel = c.kind == QLatin1String("channel");
    t.title = c.name;
    t.subtitle = f.saved ? QString() : f.subtitle;
    // Typing wins over presence, and a group stays at Sub even if its record is marked online.
    t.tone = f.typing ? HeaderTone::Accent : (!c.online || c.group) ? HeaderTone::Sub : HeaderTone::Online;
    t.emojiStatus = c.group ? QString() : c.emojiStatus;
    t.verified = c.verified;
    t.canCall = !f.saved && !channel && !c.callsDisabled;
    return t;
}

qint64 unreadElsewhere(const std::vector<model::Chat> &chats, const QSet<QString> &archived,
    const QList<model::GuildSnapshot> &guilds, const QString &activeId)
{
    qint64 sum = 0;
    // A listed chat counts as archived by either the id set or its own flag. Negative counts add
    // nothing, so unread values of 5, -1 and a muted 7 sum to 5.
    for (const model::Chat &c : chats)
        if (c.id != activeId && !archived.contains(c.id) && !c.archived && !c.mute)
            sum += std::max<qint64>(0, c.unread);
    for (const model::GuildSnapshot &g : guilds)
        for (const model::Chat &c : g.channels)
            if (c.id != activeId && !c.mute && c.kind != QLatin1String("guild_voice"))
                sum += std::max<qint64>(0, c.unread);
    return sum;
}

bool groupLike(const model::Chat &c)
{
    return c.group || c.kind == QLatin1String("channel") || c.kind == QLatin1String("group") || c.isGuildChannel();
}

QList<PeekAction> peekActions(const PeekFacts &f)
{
    const model::Chat &c = f.chat;
    const bool channel = c.kind == QLatin1String("channel");
    const bool guild = c.isGuildChannel();
    QList<PeekAction> rows{
        {QStringLiteral("open"), QStringLiteral("Открыть")},
        {QStringLiteral("pin"), c.pin ? QStringLiteral("Открепить") : QStringLiteral("Закрепить")},
        {QStringLiteral("mute"), c.mute ? QStringLiteral("Включить уведомления") : QStringLiteral("Заглушить")},
    };
    if (c.unread == 0)
        rows << PeekAction{QStringLiteral("markUnread"), QStringLiteral("Отметить непрочитанным")};
    rows << (f.archived ? PeekAction{QStringLiteral("unarchive"), QStringLiteral("Вернуть из архива")}
                        : PeekAction{QStringLiteral("archive"), QStringLiteral("Архивировать")});
    // A direct chat gets neither row; in the others ownership decides between deleting and
    // leaving.
    if (groupLike(c))
        rows << PeekAction{
            f.owner ? QStringLiteral("delete") : QStringLiteral("leave"), chat::leaveRowLabel(f.owner, channel, guild)};
    return rows;
}

double headerShrink(double distance, bool reduceMotion)
{
    // At 56 pixels x is (56 - 16) / 80 = 0.5, which reduced motion turns into a full 1; at 36 it
    // is 0.25 and becomes 0.
    const double x = std::clamp((distance - 16) / 80, 0.0, 1.0);
    if (reduceMotion)
        return x >= 0.5 ? 1.0 : 0.0;
    return x;
}

double SwipeRule::offset(double current, double delta)
{
    // From -60 a further -20 stops at -72, and a drag to the right can't take the row past its
    // resting place at 0.
    return std::clamp(current + delta, -kMax, 0.0);
}

} // namespace mobilechat

namespace mobilechat {

double chatTopReserve(double topInset, bool searchOpen, bool pinnedShown, bool tagBarShown)
{
    // An inset of 24 with search and a pinned message open gives 24 + 56 + 52 + 54 = 186.
    return topInset + 56 + (searchOpen ? 52 : 0) + (pinnedShown ? 54 : 0) + (tagBarShown ? 50 : 0);
}

double chatBottomReserve(bool canPost, double composerHeight, double safeBottom)
{
    if (!canPost)
        return safeBottom + 8;
    return composerHeight > 0 ? composerHeight : 70 + safeBottom;
}

KeyboardInsets keyboardInsets(double keyboard, double shrink, double padding, double ownKeyboard)
{
    KeyboardInsets out;
    // For a keyboard of 300 the limit is 135: a window shortened by 200 counts as resized and puts
    // the composer at 0, while one shortened by 100 does not and lifts it by the full 300.
    out.resized = keyboard > 0 && shrink > 0.45 * keyboard;
    // With a keyboard up the system's bottom padding sits under it; a small gap is enough.
    out.safeBottom = keyboard > 0 || out.resized || ownKeyboard > 0 ? 8 : std::max(padding, 0.0);
    out.composerBottom = out.resized ? 0 : std::max(keyboard, 0.0);
    return out;
}

} // namespace mobilechat
