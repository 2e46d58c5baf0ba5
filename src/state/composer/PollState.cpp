/*
 * Changes polls of the open chat and keeps the shown message in step with the service. A vote and
 * a new poll appear before the request goes out and are undone if it fails, while an added option
 * and the closing of a sent poll wait for the answer. Each coroutine notes the chat before it
 * waits, because another may be open afterwards. Votes and new polls also compare m_session, so an
 * answer that arrives after clearSession is dropped.
 */
#include "state/composer/PollState.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/chatlist/ChatListState.h"
#include "state/composer/ComposerState.h"
#include "state/composer/MediaPorts.h"
#include "state/composer/MediaSendState.h"
#include "state/composer/PostingRights.h"
#include "state/stores/ChatStore.h"
#include "state/stores/MessageStore.h"

#include <QPointer>
#include <QSet>

namespace state {

PollState::PollState(StateContext &ctx, ChatStore &chats, MessageStore &msgs, ChatListState &chatList,
    ComposerState &composer, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_msgs(msgs)
    , m_chatList(chatList)
    , m_composer(composer)
{ }

void PollState::openNewPoll()
{
    m_newPollOpen = true;
    emit newPollOpenChanged();
}

void PollState::closeNewPoll()
{
    m_newPollOpen = false;
    emit newPollOpenChanged();
}

void PollState::changed(const QString &chatId, const MessagePtr &message)
{
    // The store's record is refreshed before the views are told, so they don't redraw from the
    // older state.
    m_msgs.refresh(chatId, message.get());
    m_ctx.bumpMsgs();
    emit pollsChanged();
}

QCoro::Task<> PollState::votePoll(MessagePtr message, QStringList optionIds)
{
    // Null is expected here: openMessageAt returns it for an index outside the list.
    if (!message || !message->poll || message->poll->isClosedAt(m_ctx.nowMs()))
        co_return;
    model::PollData &poll = *message->poll;
    // A quiz or a poll without revoting takes one vote; a further choice ends here, before
    // anything on screen changes.
    if (poll.iVoted && (poll.quiz || !poll.allowRevote) && !optionIds.isEmpty())
        co_return;
    const QString chatId = m_chats.active();
    struct Mark
    {
        bool me = false;
        qint64 votes = 0;
    };
    // Marks and counts are kept by option id for the rollback, so it doesn't depend on the options
    // keeping their order.
    QHash<QString, Mark> before;
    for (const auto &option : poll.options)
        before.insert(option.id, {option.me, option.votes});
    const qint64 totalBefore = poll.totalVoters;
    const bool hadVoted = std::any_of(poll.options.begin(), poll.options.end(), [](const auto &o) { return o.me; });

    // Only options whose mark changes are recounted. With A at 3 votes, mine among them, and B at
    // 5, choosing B gives 2 and 6; a repeat of the same choice changes no count.
    const QSet<QString> chosen(optionIds.begin(), optionIds.end());
    for (auto &option : poll.options) {
        const bool pick = chosen.contains(option.id);
        if (option.me && !pick) {
            option.votes = std::max<qint64>(0, option.votes - 1);
            option.me = false;
        } else if (!option.me && pick) {
            option.votes += 1;
            option.me = true;
        }
    }
    // The total counts voters, not marks: moving from A to B leaves 8 at 8, retracting makes it 7,
    // and ticking a second option adds nothing.
    const bool nowVoted = std::any_of(poll.options.begin(), poll.options.end(), [](const auto &o) { return o.me; });
    if (!hadVoted && nowVoted)
        poll.totalVoters += 1;
    else if (hadVoted && !nowVoted && poll.totalVoters > 0)
        poll.totalVoters -= 1;
    poll.iVoted = nowVoted;
    // The number taken here tells this call, once its answer is in, whether another vote on the
    // same message followed.
    const quint64 version = ++m_voteVersion[message.get()];
    changed(chatId, message);

    // Without an id or a backend there is nobody to ask, and the vote stays as a local change.
    if (!message->id || message->id->isEmpty() || !m_backend)
        co_return;
    QPointer self(this);
    const quint64 session = m_session;
    auto result = co_await m_backend->votePoll(chatId, *message->id, optionIds);
    // The state object may be gone after the wait, so self is tested before any member is read.
    if (!self || session != m_session || !message->poll)
        co_return;
    // Fetched anew, since the poll may have been replaced during the wait and the earlier
    // reference would then be stale.
    model::PollData &now = *message->poll;
    // An answer that succeeded but carries no poll counts as a failure too.
    if (!result.ok() || !*result.value) {
        // A later vote is already on screen (and on its way): this one's snapshot would undo it.
        if (m_voteVersion.value(message.get()) == version) {
            for (auto &option : now.options) {
                const Mark mark = before.value(option.id);
                option.me = mark.me;
                option.votes = mark.votes;
            }
            now.totalVoters = totalBefore;
            now.iVoted = std::any_of(now.options.begin(), now.options.end(), [](const auto &o) { return o.me; });
        }
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось проголосовать")));
    } else {
        now.applyUpdate(**result.value, false);
    }
    changed(chatId, message);
}

QCoro::Task<> PollState::addPollOption(MessagePtr message, QString text)
{
    if (!message || !message->poll || !message->id || message->id->isEmpty() || !m_backend)
        co_return;
    const QString chatId = m_chats.active();
    QPointer self(this);
    // Nothing is shown ahead of the answer, so a failure needs a toast but no rollback.
    auto result = co_await m_backend->addPollOption(chatId, *message->id, text);
    if (!self || !message->poll)
        co_return;
    if (!result.ok() || !*result.value) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось добавить вариант")));
        co_return;
    }
    message->poll->applyUpdate(**result.value, false);
    changed(chatId, message);
}

QCoro::Task<> PollState::closePollMsg(MessagePtr message)
{
    if (!message || !message->poll)
        co_return;
    const QString chatId = m_chats.active();
    // A poll the service doesn't know yet, or can't be asked about, is closed on this device
    // alone.
    if (!message->id || message->id->isEmpty() || !m_backend) {
        message->poll->closed = true;
        changed(chatId, message);
        co_return;
    }
    QPointer self(this);
    auto result = co_await m_backend->closePoll(chatId, *message->id);
    if (!self || !message->poll)
        co_return;
    if (!result.ok() || !*result.value) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось завершить опрос")));
        co_return;
    }
    message->poll->applyUpdate(**result.value, false);
    changed(chatId, message);
}

QCoro::Task<> PollState::sendPoll(model::PollData poll)
{
    const QString chatId = m_chats.active();
    // The rights check shows its own toast, so the coroutine can end without a word.
    if (chatId.isEmpty() || rejectIfCannotPost(m_ctx, m_chats, chatId))
        co_return;
    m_composer.promoteDraftChat();
    auto message = std::make_shared<model::Message>();
    message->out = true;
    message->poll = poll;
    message->time = m_ctx.nowTime();
    message->date = m_ctx.nowDate();
    message->timeUnix = m_ctx.nowUnix();
    // Appended without an id; until the answer comes, the pointer is what identifies this record.
    m_msgs.append(chatId, message);
    if (auto *sounds = m_ctx.sounds())
        sounds->send();
    m_ctx.bumpMsgs();
    closeNewPoll();
    m_chatList.bumpPreview(chatId, QStringLiteral("📊 ") + poll.question);
    emit pollsChanged();
    if (!m_backend)
        co_return;
    QPointer self(this);
    const quint64 session = m_session;
    SendPartsSpec parts;
    // The poll is copied into the request, as the message on screen keeps its own and may change
    // while the request runs.
    parts.poll = poll;
    auto answer = co_await m_backend->sendParts(chatId, QString(), std::move(parts));
    if (!self || session != m_session)
        co_return;
    // Success without an id is treated as a refusal: the message could be neither matched with its
    // stream copy nor voted on at the service.
    if (!answer.ok() || !answer.value->id || answer.value->id->isEmpty()) {
        m_msgs.removeRecord(chatId, message.get());
        m_ctx.bumpMsgs();
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось создать опрос")));
        emit pollsChanged();
        co_return;
    }
    if (m_msgs.containsId(chatId, *answer.value->id)) {
        // Its stream copy came first and is shown: the echo goes.
        m_msgs.removeRecord(chatId, message.get());
        m_ctx.bumpMsgs();
        emit pollsChanged();
        co_return;
    }
    message->id = answer.value->id;
    // The local time stays unless the answer brings a positive one, and the order number is
    // handled alike.
    if (answer.value->seq > 0)
        message->seq = answer.value->seq;
    if (answer.value->timeUnix > 0)
        message->timeUnix = answer.value->timeUnix;
    if (answer.value->poll)
        message->poll->applyUpdate(*answer.value->poll, false);
    changed(chatId, message);
}

MessagePtr PollState::openMessageAt(int index) const
{
    const MessageList *list = m_msgs.list(m_chats.active());
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (!list || index < 0 || std::size_t(index) >= list->size())
        return nullptr;
    return (*list)[std::size_t(index)];
}

void PollState::vote(int index, const QStringList &optionIds)
{
    // The coroutine takes its arguments by value, so it can outlive this call and the caller's
    // references.
    detach(votePoll(openMessageAt(index), optionIds));
}

void PollState::addOption(int index, const QString &text)
{
    detach(addPollOption(openMessageAt(index), text));
}

void PollState::closePoll(int index)
{
    detach(closePollMsg(openMessageAt(index)));
}

void PollState::clearSession()
{
    // Requests still under way see the new number and end without touching the messages or showing
    // a toast.
    ++m_session;
    m_voteVersion.clear();
    m_newPollOpen = false;
    emit newPollOpenChanged();
}

} // namespace state
