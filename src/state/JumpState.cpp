/*
 * Brings the open chat to a given message, a date or a search match by publishing a target and a
 * highlight through jumpChanged. If the message is not loaded, older pages are fetched through
 * HistoryState until it turns up or the history ends, and the target is then set again. Search
 * covers just the loaded messages and moves through its matches with the same target and
 * highlight. Loads started before clearSession are recognised by m_generation and dropped.
 */
#include "state/JumpState.h"

#include "state/AppState.h"
#include "state/ChatListState.h"
#include "state/HistoryState.h"
#include "state/NavigationState.h"

#include <QPointer>

namespace state {

JumpState::JumpState(AppState &app)
    : QObject(&app)
    , m_app(app)
{ }

void JumpState::setJumpTarget(std::optional<QString> target)
{
    m_target = std::move(target);
    emit jumpChanged();
}

// Clears the target only if it is still the one that was handled, so a newer jump set in between
// is kept. No signal is sent.
void JumpState::consumeJump(const QString &target)
{
    if (m_target && *m_target == target)
        m_target.reset();
}

void JumpState::setHighlight(std::optional<QString> id)
{
    m_highlight = std::move(id);
    emit jumpChanged();
    m_app.notify();
}

// True once the service's answer is in: a disk copy counts as stale, and a running load may still
// change the list.
bool JumpState::historySettled(const QString &chatId) const
{
    const HistoryState *h = m_app.history();
    return h->isLoaded(chatId) && !h->isLoading(chatId) && !h->isStale(chatId);
}

bool JumpState::messageInChat(const QString &chatId, const QString &messageId) const
{
    return !messageId.isEmpty() && m_app.history()->containsId(chatId, messageId);
}

void JumpState::jumpToReplyTarget(const QString &messageId)
{
    jumpTo(messageId);
}

void JumpState::jumpToPinned()
{
    const QString active = m_app.nav()->active();
    QString id;
    if (const auto it = m_app.chatList()->pinnedByChat().constFind(active);
        it != m_app.chatList()->pinnedByChat().cend())
        id = it->msgId;
    // The chat list's entry takes precedence; the id in the chat itself serves if that entry is
    // missing or empty. If both are empty, jumpTo ignores the call.
    if (id.isEmpty())
        id = m_app.nav()->activeChat().pinnedMessageId;
    jumpTo(id);
}

void JumpState::jumpTo(const QString &messageId)
{
    if (messageId.isEmpty())
        return;
    m_target = messageId;
    m_highlight = messageId;
    emit jumpChanged();
    m_app.notify();
    const QString chatId = m_app.nav()->active();
    if (!messageInChat(chatId, messageId))
        detach(ensureJumpTargetLoaded(chatId, messageId));
    // Drops handles of timers that have finished, so the list does not grow with every jump.
    m_guards.removeIf([](const util::TimerHandle &h) { return !h.active(); });
    // Withdraws the request when the message never arrives; a later jump owns the highlight.
    m_guards << m_app.clock().after(kHighlightGuardMs, this, [this, messageId] {
        if (m_highlight != messageId || messageInChat(m_app.nav()->active(), messageId))
            return;
        m_highlight.reset();
        m_target.reset();
        emit jumpChanged();
        m_app.notify();
    });
}

QCoro::Task<> JumpState::ensureJumpTargetLoaded(QString chatId, QString messageId)
{
    const QString key = chatId + QLatin1Char(':') + messageId;
    // One load per chat and message: repeated clicks on the same reply do not start parallel
    // fetches.
    if (m_jumpLoading.contains(key))
        co_return;
    m_jumpLoading.insert(key);
    QPointer self(this);
    const quint64 generation = m_generation;
    if (!messageInChat(chatId, messageId))
        co_await loadFullHistory(chatId, messageId);
    if (!self || generation != m_generation)
        co_return;
    m_jumpLoading.remove(key);
    // The user may have changed chats during the load, or the message may not exist, so both are
    // checked again. The target is set anew because it may have been consumed or withdrawn by the
    // guard meanwhile.
    if (m_app.nav()->active() == chatId && messageInChat(chatId, messageId)) {
        m_target = messageId;
        m_highlight = messageId;
        emit jumpChanged();
        m_app.notify();
    }
}

// Fetches older pages until untilId is loaded, or to the start of the history if untilId is empty.
// A failed page ends it without a report, so callers must check for the message themselves.
QCoro::Task<> JumpState::loadFullHistory(QString chatId, QString untilId)
{
    ChatBackend *backend = m_app.backend();
    if (!backend)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    HistoryState *history = m_app.history();
    // takeOlderPage adds nothing to a chat that has no list, so an empty one is created first.
    if (!history->list(chatId))
        history->setList(chatId, {});
    const bool saved = m_app.chatList()->isSaved(chatId);
    // Page by page, so a long history never arrives as one unbounded answer.
    for (;;) {
        if (!untilId.isEmpty() && messageInChat(chatId, untilId))
            break;
        // Looked up again on each pass, since the wait may have replaced or removed the list; null
        // means it was forgotten.
        const MessageList *list = history->list(chatId);
        if (!list)
            break;
        const bool empty = list->empty();
        // An empty list is fetched regardless of the flag, which may not have been set yet for
        // this chat.
        if (!empty && !history->hasMoreHistory(chatId))
            break;
        const qint64 before = empty ? 0 : list->front()->seq;
        const auto page = co_await backend->fetchHistory(chatId, before, kJumpPageSize);
        if (!self || generation != m_generation || !page.ok())
            co_return;
        MessageList records;
        for (const auto &m : page.value->messages) {
            // Copies the record because page is const and out may have to be changed.
            auto record = std::make_shared<model::Message>(m);
            if (saved)
                record->out = true;
            records.push_back(std::move(record));
        }
        // Counted before and after, since a page may hold only known or hidden messages: 60 before
        // and 60 after means no progress, and the loop would ask for the same page forever.
        const size_t beforeCount = history->list(chatId) ? history->list(chatId)->size() : 0;
        history->takeOlderPage(chatId, records, page.value->hasMore);
        const size_t afterCount = history->list(chatId) ? history->list(chatId)->size() : 0;
        m_app.notify();
        if (afterCount == beforeCount) {
            // Nothing new although more was promised: the start is as far as this history goes.
            history->setHasMore(chatId, false);
            break;
        }
        if (!page.value->hasMore)
            break;
    }
    m_app.bumpMsgs();
    m_app.notify();
}

void JumpState::openDateCalendar(const QString &day)
{
    m_calendarDay = day;
    m_calendarOpen = true;
    emit jumpChanged();
    m_app.notify();
}

void JumpState::closeDateCalendar()
{
    m_calendarOpen = false;
    emit jumpChanged();
    m_app.notify();
}

void JumpState::requestJumpToDate(const QString &day)
{
    m_calendarOpen = false;
    const QString chatId = m_app.nav()->active();
    // The date is published only once the whole history is loaded, because its first message may
    // lie in a page not fetched yet.
    if (m_app.history()->hasMoreHistory(chatId)) {
        emit jumpChanged();
        m_app.notify();
        detach(jumpToDateAfterLoad(chatId, day));
        return;
    }
    m_jumpDate = day;
    // Changes with every request, so choosing the same day twice can still be told apart.
    ++m_jumpDateSeq;
    emit jumpChanged();
    m_app.notify();
}

QCoro::Task<> JumpState::jumpToDateAfterLoad(QString chatId, QString day)
{
    QPointer self(this);
    const quint64 generation = m_generation;
    co_await loadFullHistory(chatId);
    // A chat change during the load cancels the jump; the date was meant for the earlier chat.
    if (!self || generation != m_generation || m_app.nav()->active() != chatId)
        co_return;
    m_jumpDate = day;
    ++m_jumpDateSeq;
    emit jumpChanged();
    m_app.notify();
}

void JumpState::openChatSearch()
{
    m_searchOpen = true;
    m_query.clear();
    m_hits.clear();
    m_hitIndex = -1;
    emit searchChanged();
    m_app.notify();
}

void JumpState::openChatSearchWith(const QString &query)
{
    m_searchOpen = true;
    // Replaces the query, hits and position, so no reset as in openChatSearch is needed.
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
    m_app.notify();
}

// Collects list positions from the end backwards, ignoring case: matches at 2, 5 and 9 are stored
// as 9, 5, 2, and the search starts at the latest one. A blank query gives no hits and clears the
// highlight.
void JumpState::setInChatQuery(const QString &query)
{
    m_query = query;
    const QString needle = query.trimmed().toLower();
    m_hits.clear();
    const MessageList *list = m_app.history()->list(m_app.nav()->active());
    if (!needle.isEmpty() && list) {
        for (int i = int(list->size()) - 1; i >= 0; --i) {
            const auto &text = (*list)[size_t(i)]->text;
            if (text && text->toLower().contains(needle))
                m_hits << i;
        }
    }
    m_hitIndex = m_hits.isEmpty() ? -1 : 0;
    applyInChatHighlight();
    emit searchChanged();
    m_app.notify();
}

void JumpState::nextMatch()
{
    if (m_hits.isEmpty())
        return;
    // Wraps around: with three hits, position 2 goes to 0.
    m_hitIndex = int((m_hitIndex + 1) % m_hits.size());
    applyInChatHighlight();
    emit searchChanged();
    m_app.notify();
}

void JumpState::prevMatch()
{
    if (m_hits.isEmpty())
        return;
    const int count = int(m_hits.size());
    // Adding count first keeps the result from going negative: with three hits, 0 becomes (0 + 3 -
    // 1) % 3 = 2.
    m_hitIndex = (m_hitIndex + count - 1) % count;
    applyInChatHighlight();
    emit searchChanged();
    m_app.notify();
}

void JumpState::applyInChatHighlight()
{
    const MessageList *list = m_app.history()->list(m_app.nav()->active());
    // Hits are positions from an earlier scan, so they are checked against the current length
    // before the list is read.
    if (m_hitIndex < 0 || m_hitIndex >= m_hits.size() || !list || m_hits[m_hitIndex] >= int(list->size())) {
        m_highlight.reset();
        m_target.reset();
    } else {
        const int index = m_hits[m_hitIndex];
        const auto &id = (*list)[size_t(index)]->id;
        // A message without an id is addressed by its position, for example "idx:7".
        const QString key = id && !id->isEmpty() ? *id : QStringLiteral("idx:") + QString::number(index);
        m_highlight = key;
        m_target = key;
    }
    emit jumpChanged();
}

void JumpState::clearSession()
{
    // Raised first so that suspended loads stop at their next check; m_jumpLoading is cleared
    // below since they no longer remove their keys.
    ++m_generation;
    for (auto &g : m_guards)
        g.cancel();
    m_guards.clear();
    m_target.reset();
    m_highlight.reset();
    m_jumpLoading.clear();
    m_calendarOpen = false;
    m_calendarDay.clear();
    m_jumpDate.clear();
    m_searchOpen = false;
    m_query.clear();
    m_hits.clear();
    m_hitIndex = -1;
    emit jumpChanged();
    emit searchChanged();
}

} // namespace state
