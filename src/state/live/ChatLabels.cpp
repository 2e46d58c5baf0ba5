/*
 * Builds the texts and tick codes for the chat header and rows afresh on each call, reading stores
 * it holds only by reference. Nothing is cached here, so a view has to ask again after a store
 * changes, and the stores must outlive this object. The header line goes through a fixed order of
 * cases in which the first match wins: connection, typing, guild channel, channel, private chat,
 * group. Typing comes from the live handlers, ticks from the last loaded message compared with the
 * peer's read position.
 */
#include "state/live/ChatLabels.h"

#include "l10n/L10n.h"
#include "state/StateContext.h"
#include "state/calls/CallSignals.h"
#include "state/composer/ComposerState.h"
#include "state/live/LiveEventHandlers.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessagePreview.h"

#include <QSet>

namespace state {

ChatLabels::ChatLabels(StateContext &ctx, ChatStore &chats, HistoryState &history, LiveEventHandlers &live,
    CallSignals &calls, ComposerState &composer, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_history(history)
    , m_live(live)
    , m_calls(calls)
    , m_composer(composer)
{ }

QString ChatLabels::previewLine(const model::Chat &chat) const
{
    return shownPreview(chatPreviewLine(chat, m_history.list(chat.id)));
}

QString ChatLabels::draftLine(const QString &chatId) const
{
    return m_composer.draftPreviewOf(chatId);
}

QString ChatLabels::plural(qint64 n, const QString &one, const QString &few, const QString &many)
{
    return QString::number(n) + QLatin1Char(' ') + l10n::plural(n, one, few, many);
}

QString ChatLabels::actionVerb(const QString &action, bool plural)
{
    struct Verb
    {
        const char *action;
        const char *one;
        const char *many;
    };
    // An action missing from this table, the empty one included, falls through to the plain typing
    // words below.
    static const Verb verbs[] = {
        {"record_voice", "записывает голосовое...", "записывают голосовое..."},
        {"record_video", "записывает видео...", "записывают видео..."},
        {"upload_photo", "отправляет фото...", "отправляют фото..."},
        {"upload_video", "отправляет видео...", "отправляют видео..."},
        {"upload_audio", "отправляет аудио...", "отправляют аудио..."},
        {"upload_document", "отправляет файл...", "отправляют файл..."},
        {"choose_sticker", "выбирает стикер...", "выбирают стикер..."},
    };
    for (const auto &v : verbs) {
        if (action == QLatin1String(v.action))
            return l10n::tr(QString::fromUtf8(plural ? v.many : v.one));
    }
    return l10n::tr(plural ? QStringLiteral("печатают...") : QStringLiteral("печатает..."));
}

std::optional<QString> ChatLabels::typingLabelFor(const QString &chatId) const
{
    const auto &typing = m_live.typingByChat();
    const auto it = typing.constFind(chatId);
    if (it == typing.cend() || it->empty())
        return std::nullopt;
    QStringList names;
    QString action = it->front().action;
    for (const auto &e : *it) {
        names << e.name;
        // Once two people differ the action stays empty, as no later entry can set it again. One
        // recording voice and one uploading a photo therefore read "Анна, Борис печатают...".
        if (e.action != action)
            action.clear();
    }
    if (names.size() == 1)
        return names.front() + QLatin1Char(' ') + actionVerb(action, false);
    return names.join(QStringLiteral(", ")) + QLatin1Char(' ') + actionVerb(action, true);
}

qint64 ChatLabels::headerMemberCount(const model::Chat &chat) const
{
    // Three sources, best first: the chat's own count, the stored member list, then the distinct
    // senders among the loaded messages. With no count and no members, three loaded messages from
    // two senders give 2, so the last source is a lower bound.
    if (chat.memberCount > 0)
        return chat.memberCount;
    const auto &members = m_chats.members();
    if (const auto it = members.constFind(chat.id); it != members.cend() && !it->empty())
        return qint64(it->size());
    QSet<QString> senders;
    if (const MessageList *list = m_history.list(chat.id)) {
        for (const auto &m : *list) {
            if (m->senderId && !m->senderId->isEmpty())
                senders.insert(*m->senderId);
        }
    }
    return senders.size();
}

ChatLabels::Subtitle ChatLabels::connectingSubtitle()
{
    return {l10n::tr(QStringLiteral("Соединение…")), false};
}

ChatLabels::Subtitle ChatLabels::chatHeaderSubtitle(const model::Chat &chat) const
{
    if (!m_ctx.online())
        return connectingSubtitle();
    if (auto typing = typingLabelFor(chat.id))
        return {*typing, true};
    // Tested before the kind, so a guild's channel counts participants even when its kind is
    // "channel", which would otherwise count subscribers.
    if (!chat.guildId.isEmpty()) {
        // A channel counts the members of its guild.
        const qint64 count = m_chats.guildMemberCount(chat.id).value_or(headerMemberCount(chat));
        return {plural(count, QStringLiteral("участник"), QStringLiteral("участника"), QStringLiteral("участников")),
            false};
    }
    if (chat.kind == QLatin1String("channel"))
        return {plural(headerMemberCount(chat), QStringLiteral("подписчик"), QStringLiteral("подписчика"),
                    QStringLiteral("подписчиков")),
            false};
    // Both the flag and the kind must rule out a group before the chat is treated as private.
    // Offline, the chat's status text is shown as it stands.
    if (!chat.group && chat.kind != QLatin1String("group"))
        return {chat.online ? l10n::tr(QStringLiteral("в сети")) : chat.status, false};
    const QString members = plural(
        headerMemberCount(chat), QStringLiteral("участник"), QStringLiteral("участника"), QStringLiteral("участников"));
    // For example, 5 members with 2 online give "5 участников, 2 в сети"; with nobody online the
    // second part is dropped.
    if (chat.onlineCount >= 1)
        return {members + QStringLiteral(", ") + QString::number(chat.onlineCount) + QLatin1Char(' ')
                + l10n::tr(QStringLiteral("в сети")),
            false};
    return {members, false};
}

model::Chat ChatLabels::chatFor(const QString &chatId) const
{
    // Falls back from the list row to the active chat, then to a bare chat holding just the id, so
    // callers get a usable value for an unknown id too.
    if (const model::Chat *c = m_chats.find(chatId))
        return *c;
    if (chatId == m_chats.active())
        return m_chats.activeChat();
    model::Chat c;
    c.id = chatId;
    return c;
}

QString ChatLabels::subtitleFor(const QString &chatId) const
{
    return chatHeaderSubtitle(chatFor(chatId)).text;
}

bool ChatLabels::subtitleIsTyping(const QString &chatId) const
{
    return typingLabelFor(chatId).has_value();
}

int ChatLabels::lastOutgoingChecks(const QString &chatId) const
{
    const MessageList *list = m_history.list(chatId);
    if (!list || list->empty() || !list->back()->out)
        return 0;
    // A text the service has not acknowledged never shows as sent.
    const model::Message &last = *list->back();
    // Checked before the id: a refused message without an id would otherwise show as still
    // pending.
    if (last.uploadStatus() == QLatin1String("failed"))
        return kMarksFailed;
    if (!last.id || last.id->isEmpty())
        return kMarksPending;
    // In a saved chat an acknowledged message counts as read at once, without looking at a read
    // position.
    if (m_chats.isSaved(chatId))
        return 2;
    const qint64 seq = list->back()->seq;
    // A message with no sequence number yet must stop here, because an unknown read position is 0
    // and 0 < 0 would let it pass as read. With seq 12, a peer at 11 gives 1 and a peer at 12
    // gives 2.
    if (seq < 1 || peerReadSeqOf(chatId) < seq)
        return 1;
    return 2;
}

qint64 ChatLabels::peerReadSeqOf(const QString &chatId) const
{
    if (const std::optional<model::Chat> channel = m_chats.channel(chatId))
        return channel->peerReadSeq;
    const model::Chat *c = m_chats.find(chatId);
    return c ? c->peerReadSeq : 0;
}

bool ChatLabels::callRunning(const QString &chatId) const
{
    const auto &call = m_calls.call();
    // A call can still be held here after its phase became "ended", so its presence alone does not
    // mean it is running.
    return call && call->chatId == chatId && call->phase != QLatin1String("ended");
}

bool ChatLabels::isUserOnline(const QString &userId) const
{
    return m_live.onlineUsers().contains(userId);
}

} // namespace state
