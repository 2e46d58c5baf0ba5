/*
 * Works out a chat's context menu rows from plain facts, with no access to application state, so
 * the caller gathers the facts beforehand and adds icons and translations afterwards. The layouts
 * are tried in order: archived first, then saved messages, then the general one, and the row that
 * ends the chat takes its wording from leaveRowLabel.
 */
#include "features/chat/ChatMenuRules.h"

namespace chat {

QList<ChatMenuRow> chatMenuRows(const ChatMenuFacts &f)
{
    const ChatMenuRow open{QStringLiteral("open"), QStringLiteral("Открыть в новом окне")};
    const ChatMenuRow divider{QStringLiteral("divider"), {}};
    const ChatMenuRow folders{
        QStringLiteral("folders"), f.inFolder ? QStringLiteral("Изменить папки") : QStringLiteral("Добавить в папку")};
    const ChatMenuRow pin{QStringLiteral("pin"), f.pinned ? QStringLiteral("Открепить") : QStringLiteral("Закрепить")};
    const ChatMenuRow unread{QStringLiteral("markUnread"), QStringLiteral("Пометить непрочитанным")};
    const ChatMenuRow archive{QStringLiteral("archive"), QStringLiteral("Архивировать")};
    const ChatMenuRow clear{QStringLiteral("clear"), QStringLiteral("Очистить историю")};
    const ChatMenuRow report{QStringLiteral("report"), QStringLiteral("Пожаловаться")};
    const bool channel = f.kind == QLatin1String("channel");

    // Tested before saved, so an archived saved-messages chat gets this layout: it loses the
    // report row but keeps the delete row.
    if (f.archived) {
        QList<ChatMenuRow> rows{
            open, {QStringLiteral("unarchive"), QStringLiteral("Вернуть из архива")}, divider, pin, clear};
        if (!f.saved)
            rows << report;
        rows << ChatMenuRow{QStringLiteral("deleteChat"), QStringLiteral("Удалить чат"), true};
        return rows;
    }
    if (f.saved)
        return {open, divider, folders, pin, unread, archive, clear};

    QList<ChatMenuRow> rows{open};
    if (f.openWithDismissedPin)
        rows << ChatMenuRow{QStringLiteral("showPinned"), QStringLiteral("Показать закреплённое")};
    if (!channel && !f.callsDisabled)
        rows << ChatMenuRow{QStringLiteral("call"), QStringLiteral("Позвонить")};
    rows << divider << folders << pin
         << ChatMenuRow{QStringLiteral("mute"),
                f.muted ? QStringLiteral("Включить уведомления") : QStringLiteral("Отключить уведомления")}
         << unread << archive << clear << report;
    // A direct chat without a known peer gets neither row, as there is nobody to block.
    if (!f.group && !channel && f.hasPeer) {
        rows << (f.peerBlocked ? ChatMenuRow{QStringLiteral("unblock"), QStringLiteral("Разблокировать")}
                               : ChatMenuRow{QStringLiteral("block"), QStringLiteral("Заблокировать"), true});
    }
    if (!f.group && !channel && !f.guildChannel) {
        rows << ChatMenuRow{QStringLiteral("deleteChat"), QStringLiteral("Удалить чат"), true};
    } else {
        // The key picks the action and the label follows the same owner flag, so the two must
        // change together.
        rows << ChatMenuRow{f.owner ? QStringLiteral("deleteOwned") : QStringLiteral("leave"),
            leaveRowLabel(f.owner, channel, f.guildChannel), true};
    }
    return rows;
}

QString leaveRowLabel(bool owner, bool channel, bool guildChannel)
{
    // For a non-owner the guild test comes first: with both flags set the label is "Выйти из
    // сервера", not "Отписаться".
    if (owner)
        return channel || guildChannel ? QStringLiteral("Удалить канал") : QStringLiteral("Удалить группу");
    return guildChannel ? QStringLiteral("Выйти из сервера")
        : channel       ? QStringLiteral("Отписаться")
                        : QStringLiteral("Выйти из группы");
}

} // namespace chat
