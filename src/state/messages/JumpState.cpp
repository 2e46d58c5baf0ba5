/*
 * Moves the open chat to one message or one day and runs the search inside it. A jump publishes a
 * target and a highlight at once, then loads older pages if the message is missing and publishes
 * both again when it has arrived; the view takes the target through consumeJump. A search collects
 * hit indexes and sends the current hit out through the same target and highlight. Coroutines
 * compare m_generation after a wait and clearSession raises it, so work begun in an ended session
 * changes nothing.
 */
#include "state/messages/JumpState.h"

#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "state/stores/OverlayState.h"

#include <QPointer>

namespace state {

JumpState::JumpState(
    StateContext &ctx, ChatStore &chats, HistoryState &history, OverlayState &overlays, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_history(history)
    , m_overlays(overlays)
{
    overlays.addOverlay(Overlay::ChatSearch, this);
}

void JumpState::setJumpTarget(std::optional<QString> target)
{
    m_target = std::move(target);
    emit jumpChanged();
}

// Clears the target just when it is still the one the view handled, so a newer jump stays. No
// signal goes out, and the highlight is left as it is.
void JumpState::consumeJump(const QString &target)
{
    if (m_target && *m_target == target)
        m_target.reset();
}

void JumpState::setHighlight(std::optional<QString> id)
{
    m_highlight = std::move(id);
    emit jumpChanged();
}

bool JumpState::historySettled(const QString &chatId) const
{
    const HistoryState *h = &m_history;
    return h->isLoaded(chatId) && !h->isLoading(chatId) && !h->isStale(chatId);
}

bool JumpState::messageInChat(const QString &chatId, const QString &messageId) const
{
    return !messageId.isEmpty() && m_history.containsId(chatId, messageId);
}

void JumpState::jumpToReplyTarget(const QString &messageId)
{
    jumpTo(messageId);
}

void JumpState::jumpToPinned()
{
    const QString active = m_chats.active();
    QString id;
    // The pin stored per chat comes first; the chat record's own pinnedMessageId fills in when
    // that is missing or empty. With neither, jumpTo gets an empty id and does nothing.
    if (const auto it = m_chats.pinnedByChat().constFind(active); it != m_chats.pinnedByChat().cend())
        id = it->msgId;
    if (id.isEmpty())
        id = m_chats.activeChat().pinnedMessageId;
    jumpTo(id);
}

void JumpState::jumpTo(const QString &messageId)
{
    if (messageId.isEmpty())
        return;
    m_target = messageId;
    m_highlight = messageId;
    emit jumpChanged();
    const QString chatId = m_chats.active();
    // A long history's window stands in its older part: a message not shown in it (newer, or not loaded at
    // all) is looked for from the newest.
    if (m_history.hasNewerHistory(chatId)) {
        const MessagePtr shown = m_history.findById(chatId, messageId);
        // A record can be loaded and still have no row in the window, so both are tested.
        if (!shown || m_history.model()->rowOf(shown.get()) < 0)
            m_history.returnToNewest(chatId);
    }
    if (!messageInChat(chatId, messageId))
        detach(ensureJumpTargetLoaded(chatId, messageId));
    // Finished timers are dropped here, which keeps the list from growing with repeated jumps.
    m_guards.removeIf([](const util::TimerHandle &h) { return !h.active(); });
    // Withdraws the request when the message never arrives; a later jump owns the highlight.
    m_guards << m_ctx.clock().after(kHighlightGuardMs, this, [this, messageId] {
        if (m_highlight != messageId || messageInChat(m_chats.active(), messageId))
            return;
        m_highlight.reset();
        m_target.reset();
        emit jumpChanged();
    });
}

QCoro::Task<> JumpState::ensureJumpTargetLoaded(QString chatId, QString messageId)
{
    const QString key = chatId + QLatin1Char(':') + messageId;
    // One load per chat and message: a second request for the same pair leaves the work to the
    // first.
    if (m_jumpLoading.contains(key))
        co_return;
    m_jumpLoading.insert(key);
    QPointer self(this);
    const quint64 generation = m_generation;
    if (!messageInChat(chatId, messageId))
        co_await loadFullHistory(chatId, messageId);
    // clearSession has emptied the set, and a new session may have put the same key in again, so
    // an old coroutine must leave before it removes the key.
    if (!self || generation != m_generation)
        co_return;
    m_jumpLoading.remove(key);
    // Another chat may have been opened during the load; the pages then stay, but nothing is
    // published.
    if (m_chats.active() == chatId && messageInChat(chatId, messageId)) {
        m_target = messageId;
        m_highlight = messageId;
        emit jumpChanged();
    }
}

// Each round asks for the messages before the oldest loaded one. With 500 as the oldest seq it
// asks before 500; if that page reaches down to 440, the next request asks before 440.
QCoro::Task<> JumpState::loadFullHistory(QString chatId, QString untilId, QString untilDay)
{
    ChatBackend *backend = m_ctx.backend();
    if (!backend)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    HistoryState *history = &m_history;
    if (!history->list(chatId))
        history->setList(chatId, {});
    const bool saved = m_chats.isSaved(chatId);
    // Page by page, so a long history never arrives as one unbounded answer.
    for (;;) {
        if (!untilId.isEmpty() && messageInChat(chatId, untilId))
            break;
        // Looked up again in each round, since the list can be replaced while the coroutine waits.
        const MessageList *list = history->list(chatId);
        if (!list)
            break;
        const bool empty = list->empty();
        if (!empty && !history->hasMoreHistory(chatId))
            break;
        // Strictly earlier, because an oldest message from the day itself may have more of that
        // day before it. The comparison needs day strings that sort in date order.
        if (!empty && !untilDay.isEmpty() && list->front()->localDate() < untilDay)
            break; // the whole day is in
        const qint64 before = empty ? 0 : list->front()->seq;
        const auto page = co_await backend->fetchHistory(chatId, before, kJumpPageSize);
        // A failed page ends the load but keeps the pages already taken in; the callers go on with
        // what is there.
        if (!self || generation != m_generation || !page.ok())
            co_return;
        MessageList records;
        for (const auto &m : page.value->messages) {
            auto record = std::make_shared<model::Message>(m);
            // When isSaved holds, the records count as the user's own whatever the service
            // reported.
            if (saved)
                record->out = true;
            records.push_back(std::move(record));
        }
        const bool any = history->takeOlderPage(chatId, records, page.value->hasMore);
        emit jumpChanged();
        if (!any) {
            // Nothing new although more was promised: the start is as far as this history goes.
            history->setHasMore(chatId, false);
            break;
        }
        if (!page.value->hasMore)
            break;
    }
    m_ctx.bumpMsgs();
    emit jumpChanged();
}

void JumpState::openDateCalendar(const QString &day)
{
    m_calendarDay = day;
    m_calendarOpen = true;
    emit jumpChanged();
}

void JumpState::closeDateCalendar()
{
    m_calendarOpen = false;
    emit jumpChanged();
}

void JumpState::requestJumpToDate(const QString &day)
{
    m_calendarOpen = false;
    const QString chatId = m_chats.active();
    // A day after the window's rows is looked for from the newest.
    if (m_history.hasNewerHistory(chatId)) {
        const MessageList &shown = m_history.model()->messages();
        if (shown.empty() || shown.back()->localDate() < day)
            m_history.returnToNewest(chatId);
    }
    if (m_history.hasMoreHistory(chatId)) {
        // Tells the view that the calendar has closed; the day itself follows after the load.
        emit jumpChanged();
        detach(jumpToDateAfterLoad(chatId, day));
        return;
    }
    m_jumpDate = day;
    // Makes a repeated request for the same day visible: the day text stays equal, but the number
    // goes from 4 to 5.
    ++m_jumpDateSeq;
    emit jumpChanged();
}

QCoro::Task<> JumpState::jumpToDateAfterLoad(QString chatId, QString day)
{
    QPointer self(this);
    const quint64 generation = m_generation;
    co_await loadFullHistory(chatId, {}, day);
    if (!self || generation != m_generation || m_chats.active() != chatId)
        co_return;
    m_jumpDate = day;
    ++m_jumpDateSeq;
    emit jumpChanged();
}

// Starts with an empty query but leaves a jump's target and highlight alone, unlike setInChatQuery
// with an empty text.
void JumpState::openChatSearch()
{
    m_searchOpen = true;
    m_query.clear();
    m_hits.clear();
    m_hitIndex = -1;
    emit searchChanged();
}

void JumpState::openChatSearchWith(const QString &query)
{
    m_searchOpen = true;
    setInChatQuery(query);
}

void JumpState::closeChatSearch()
{
    m_searchOpen = false;
    m_query.clear();
    m_hits.clear();
    m_hitIndex = -1;
    m_highlight.reset();
    emit searchChanged();
    emit jumpChanged();
}

// Collects the matches from newest to oldest, ignoring case and outer spaces. Matches at indexes 2
// and 7 give the hits [7, 2], so the search starts at 7. An empty query gives no hits and clears
// the highlight.
void JumpState::setInChatQuery(const QString &query)
{
    m_query = query;
    const QString needle = query.trimmed().toLower();
    m_hits.clear();
    const MessageList *list = m_history.list(m_chats.active());
    if (!needle.isEmpty() && list) {
        // The rows shown: a long history's newest page, held apart from its window, has no row to jump to.
        for (int i = int(m_history.store().shownCount(m_chats.active())) - 1; i >= 0; --i) {
            const auto &text = (*list)[size_t(i)]->text;
            if (text && text->toLower().contains(needle))
                m_hits << i;
        }
    }
    m_hitIndex = m_hits.isEmpty() ? -1 : 0;
    applyInChatHighlight();
    emit searchChanged();
}

void JumpState::nextMatch()
{
    if (m_hits.isEmpty())
        return;
    // Steps to an older hit and wraps around: with three hits, 2 becomes (2 + 1) % 3 = 0.
    m_hitIndex = int((m_hitIndex + 1) % m_hits.size());
    applyInChatHighlight();
    emit searchChanged();
}

void JumpState::prevMatch()
{
    if (m_hits.isEmpty())
        return;
    const int count = int(m_hits.size());
    // The count is added first because -1 % 3 is -1 in C++; from 0 this gives (0 + 3 - 1) % 3 = 2.
    m_hitIndex = (m_hitIndex + count - 1) % count;
    applyInChatHighlight();
    emit searchChanged();
}

void JumpState::applyInChatHighlight()
{
    const MessageList *list = m_history.list(m_chats.active());
    // The hits date from the last search, so the index is checked against the list as it is now
    // before it is read.
    if (m_hitIndex < 0 || m_hitIndex >= m_hits.size() || !list || m_hits[m_hitIndex] >= int(list->size())) {
        m_highlight.reset();
        m_target.reset();
    } else {
        const int index = m_hits[m_hitIndex];
        const auto &id = (*list)[size_t(index)]->id;
        // A message without an id gets a key made from its index, such as idx:7, so it can be a
        // hit too.
        const QString key = id && !id->isEmpty() ? *id : QStringLiteral("idx:") + QString::number(index);
        m_highlight = key;
        m_target = key;
    }
    emit jumpChanged();
}

void JumpState::clearSession()
{
    ++m_generation;
    // A guard left running could withdraw a highlight of the next session.
    for (auto &g : m_guards)
        g.cancel();
    m_guards.clear();
    m_target.reset();
    m_highlight.reset();
    m_jumpLoading.clear();
    m_calendarOpen = false;
    m_calendarDay.clear();
    // m_jumpDateSeq is not reset, so the first date jump of the next session still shows as a
    // change.
    m_jumpDate.clear();
    m_searchOpen = false;
    m_query.clear();
    m_hits.clear();
    m_hitIndex = -1;
    emit jumpChanged();
    emit searchChanged();
}

} // namespace state
