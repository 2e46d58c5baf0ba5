/*
 * Loads chat histories in coroutines that fetch pages, hand them to the message store and keep a
 * copy on disk. Opening a history first restores the stored copy, then fetches the newest page and
 * merges it; older and newer pages extend the shown window from its two ends. Sets keyed by chat
 * id stop the same load from running twice at once, and failed loads of the open chat's first or
 * older pages come back through timers with growing delays. After each service fetch a coroutine
 * checks that the object still exists and that the session generation is unchanged before it
 * touches any state.
 */
#include "state/stores/HistoryState.h"

#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/stores/ChatStore.h"

#include "l10n/L10n.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcHistory, "app.state.history")

namespace state {

namespace {

// Text alone: no file, note, sticker, GIF, card or poll.
bool isPlainText(const model::Message &m)
{
    return m.media.isEmpty() && !m.voice && !m.circle && !m.sticker && !m.gif && !m.attach && !m.poll
        && !m.customSticker;
}

QString deletedKey(const QString &chatId, const QString &messageId)
{
    return chatId + QChar(0x1F) + messageId;
}

} // namespace

HistoryState::HistoryState(StateContext &ctx, ChatStore &chats, MessageStore &store, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_store(store)
{
    // The error text is looked up for whichever chat is open, so switching chats changes it even
    // when no load has failed or succeeded.
    connect(&chats, &ChatStore::activeChanged, this, &HistoryState::loadErrorChanged);
    // Older pages go on from the newest page again.
    connect(&store, &MessageStore::windowDropped, this, [this](const QString &chatId) {
        m_newerFrom.remove(chatId);
        m_hasMore.insert(chatId, true);
    });
}

// An entry in m_loadError also marks the failure as already told. A failure that is not shown
// stores an empty text; a later shown one replaces it, while a hidden one never clears a text
// already on the list.
void HistoryState::pageFailed(const QString &chatId, const QString &why, bool shown)
{
    const QString text = l10n::tr(QStringLiteral("Не удалось загрузить сообщения"));
    const auto it = m_loadError.constFind(chatId);
    if (it != m_loadError.cend() && (*it == text || !shown))
        return; // this run of failures was told already
    qCWarning(lcHistory).noquote().nospace()
        << "[History] loading the messages of " << chatId << " failed: " << why.simplified();
    m_loadError.insert(chatId, shown ? text : QString());
    if (shown && chatId == m_chats.active())
        emit loadErrorChanged();
}

void HistoryState::pageCame(const QString &chatId)
{
    if (!m_loadError.remove(chatId))
        return;
    if (chatId == m_chats.active())
        emit loadErrorChanged();
}

// m_deleted is left alone, so messages deleted this session are still filtered from a first page
// or a stored copy if the chat is loaded again.
void HistoryState::forget(const QString &chatId)
{
    m_loadError.remove(chatId);
    m_store.forget(chatId);
    m_restored.remove(chatId);
    m_loaded.remove(chatId);
    m_stale.remove(chatId);
    m_hasMore.remove(chatId);
    m_newerFrom.remove(chatId);
}

QString HistoryState::activeLoadError() const
{
    return m_loadError.value(m_chats.active());
}

bool HistoryState::activeLoading() const
{
    return m_loading.contains(m_chats.active());
}
bool HistoryState::activeLoadingOlder() const
{
    return m_loadingOlder.contains(m_chats.active());
}

void HistoryState::markLoaded(const QString &chatId)
{
    m_loaded.insert(chatId);
    m_stale.remove(chatId);
}

// Brings a chat's newest page into memory, at most one load per chat at a time. The id is taken by
// value because a detached run outlives the caller's string. A chat counts as done once loaded and
// not stale.
QCoro::Task<> HistoryState::ensureHistory(QString chatId)
{
    if (m_chats.isDraftChat(chatId))
        co_return;
    if (m_loaded.contains(chatId) && !m_stale.contains(chatId))
        co_return;
    ChatBackend *backend = m_ctx.backend();
    if (m_loading.contains(chatId) || !backend)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    // A run that is no longer current leaves without clearing its loading mark: clearSession has
    // emptied that set, and an entry there now would belong to a newer load.
    auto alive = [&] { return self && generation == m_generation; };
    m_loading.insert(chatId);
    emit loadingChanged();
    // Restoring first puts stored messages on screen while the page is on its way, and lets a
    // failed fetch stay silent when there is something to show.
    co_await restoreHistoryFromDisk(chatId);
    if (!alive())
        co_return;
    auto page = co_await backend->fetchHistory(chatId, 0, kPageSize);
    if (!alive())
        co_return;
    const QString key = QStringLiteral("init:") + chatId;
    const bool isActive = chatId == m_chats.active();
    // Looked up only after both waits, since the list can change or appear while they run.
    const MessageList *memory = list(chatId);
    const bool hasMemory = memory && !memory->empty();
    if (page.ok())
        pageCame(chatId);
    else
        pageFailed(chatId, page.message, !hasMemory);
    if (page.ok()) {
        if (!m_deleted.isEmpty()) {
            // A page asked for before a delete came may still hold its message.
            auto &records = page.value->messages;
            std::erase_if(records, [&](const model::Message &m) { return isDeleted(chatId, m); });
        }
        // An empty page is taken at once only when memory is empty too. Against existing messages
        // it is doubted and asked for again, up to kEmptyPageRetries times while the chat is open;
        // after that the chat counts as loaded and keeps what it has.
        if (!page.value->messages.empty() || !hasMemory) {
            dropRestoredMissingFrom(chatId, page.value->messages);
            const MessageList fetched = MessageStore::fromRecords(page.value->messages, m_chats.isSaved(chatId));
            m_store.takePage(chatId, fetched);
            markLoaded(chatId);
            m_hasMore.insert(chatId, page.value->hasMore);
            clearHistoryRetry(key);
            m_ctx.bumpMsgs();
            persistSnapshot(chatId);
            if (isActive)
                emit activeHistoryLoaded(chatId);
        } else if (retryCount(key) < kEmptyPageRetries) {
            if (isActive)
                retryHistorySoon(key, [this, chatId] { detach(ensureHistory(chatId)); });
        } else {
            markLoaded(chatId);
        }
    } else if (isActive && (!hasMemory || m_stale.contains(chatId))) {
        // Only the open chat is retried, and only when it has nothing to show or shows a stale
        // copy.
        retryHistorySoon(key, [this, chatId] { detach(ensureHistory(chatId)); });
    }
    // The retry timer waits at least 500 ms, so this mark is gone before the retry calls
    // ensureHistory, which would otherwise return at once.
    m_loading.remove(chatId);
    emit loadingChanged();
}

bool HistoryState::takeOlderPage(const QString &chatId, const MessageList &page, bool hasMore)
{
    const bool any = m_store.prependOlder(chatId, page);
    if (any) {
        m_store.trimWindow(chatId, kWindowRows, kPageSize);
        m_ctx.bumpMsgs();
    }
    // Recorded even when nothing was new, so that a last page of known messages still ends the
    // paging.
    m_hasMore.insert(chatId, hasMore);
    return any;
}

void HistoryState::loadNewer(const QString &chatId)
{
    detach(loadNewerMessages(chatId));
}

// Fills the gap between the shown window and the newest messages by one span of kPageSize sequence
// numbers. Rows are collected first and handed to the store only when the span is complete, so a
// failure or too many short answers leaves the window and its gap unchanged.
QCoro::Task<> HistoryState::loadNewerMessages(QString chatId)
{
    ChatBackend *backend = m_ctx.backend();
    const MessageList *memory = list(chatId);
    if (!backend || !m_store.hasGap(chatId) || m_loadingNewer.contains(chatId) || !memory)
        co_return;
    // The start is the later of two marks: the last numbered shown row and the end of the span
    // already covered. If the last row is 500 but an earlier call found nothing up to 560, the
    // next span starts after 560 instead of asking for the same one again.
    qint64 after = m_newerFrom.value(chatId, 0);
    for (size_t i = m_store.shownCount(chatId); i > 0; --i)
        if (const qint64 seq = (*memory)[i - 1]->seq; seq > 0) {
            after = std::max(after, seq);
            break;
        }
    if (after <= 0)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    m_loadingNewer.insert(chatId);
    emit loadingChanged();
    // The service pages backward from a seq: asking below `after + kPageSize + 1` for one more than a page
    // brings the messages after `after` and, unless the page was cut short, `after` itself, which shows
    // nothing between is missing.
    qint64 below = after + kPageSize + 1;
    MessageList newer;
    bool whole = false;
    // With after = 500 the first round asks below 561 for 61 messages. If the answer goes back
    // only to 530, the next round asks below 530, and its rows go in front of those already
    // collected.
    for (int round = 0; round < kNewerRounds; ++round) {
        const auto page = co_await backend->fetchHistory(chatId, below, kPageSize + 1);
        if (!self || generation != m_generation)
            co_return;
        if (!page.ok()) {
            pageFailed(chatId, page.message, false);
            break;
        }
        const auto &records = page.value->messages;
        MessageList came;
        for (const model::Message &m : records)
            if (m.seq > after && m.seq < below)
                came.push_back(std::make_shared<model::Message>(m));
        if (m_chats.isSaved(chatId))
            for (const MessagePtr &m : came)
                m->out = true;
        newer.insert(newer.begin(), came.begin(), came.end());
        // The first record is the oldest of the answer. The span is complete once that record
        // reaches `after`, or when the service has nothing further back.
        if (records.empty() || records.front().seq <= after || !page.value->hasMore) {
            whole = true;
            break;
        }
        below = records.front().seq;
    }
    // The gap is checked again because the window may have been left for the newest messages while
    // the pages were on their way.
    if (whole && m_store.hasGap(chatId)) {
        pageCame(chatId);
        const qint64 reached = after + kPageSize;
        // With reached = 560, a newest part starting at seq 561 touches the span, so no gap
        // remains; one starting at 562 leaves 561 still to be asked for.
        const bool closes = reached >= m_store.tailFromSeq(chatId) - 1;
        m_store.appendNewer(chatId, newer, closes);
        // The window moves on: its oldest rows go, and older pages bring them again.
        if (m_store.trimWindowFront(chatId, kWindowRows))
            m_hasMore.insert(chatId, true);
        if (closes)
            m_newerFrom.remove(chatId);
        else
            m_newerFrom.insert(chatId, reached);
        // Remembers the end of the span, not the last message found, since the highest numbers in
        // it may have no message.
        m_ctx.bumpMsgs();
    }
    m_loadingNewer.remove(chatId);
    emit loadingChanged();
}

void HistoryState::returnToNewest(const QString &chatId)
{
    if (!m_store.hasGap(chatId))
        return;
    m_store.dropWindow(chatId);
    m_ctx.bumpMsgs();
}

void HistoryState::loadOlder(const QString &chatId)
{
    detach(loadOlderMessages(chatId));
}

// Fetches the page before the oldest numbered message in memory. A failure is not shown on the
// list, which already has rows; while the chat is open it is retried until a page comes, with the
// delay capped at 8 s.
QCoro::Task<> HistoryState::loadOlderMessages(QString chatId)
{
    ChatBackend *backend = m_ctx.backend();
    const MessageList *memory = list(chatId);
    if (!backend || !hasMoreHistory(chatId) || m_loadingOlder.contains(chatId) || !memory || memory->empty())
        co_return;
    qint64 beforeSeq = 0;
    // Unnumbered messages can stand in front and are skipped, as they give the service no position
    // to page from. Without a numbered message there is nothing to ask for.
    for (const auto &m : *memory) {
        if (m->seq >= 1) {
            beforeSeq = m->seq;
            break;
        }
    }
    if (beforeSeq == 0)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    m_loadingOlder.insert(chatId);
    emit loadingChanged();
    const auto page = co_await backend->fetchHistory(chatId, beforeSeq, kPageSize);
    if (!self || generation != m_generation)
        co_return;
    const QString key = QStringLiteral("older:") + chatId;
    if (!page.ok())
        pageFailed(chatId, page.message, false);
    if (page.ok()) {
        takeOlderPage(
            chatId, MessageStore::fromRecords(page.value->messages, m_chats.isSaved(chatId)), page.value->hasMore);
        clearHistoryRetry(key);
    } else if (chatId == m_chats.active()) {
        retryHistorySoon(key, [this, chatId] { detach(loadOlderMessages(chatId)); });
    }
    m_loadingOlder.remove(chatId);
    emit loadingChanged();
}

// Fills an empty history from the stored copy, all or nothing. Memory is checked before and after
// the read, so stored records never overwrite messages that arrived in between.
QCoro::Task<> HistoryState::restoreHistoryFromDisk(QString chatId)
{
    SnapshotStore *snapshots = m_ctx.snapshots();
    const MessageList *existing = list(chatId);
    if (!snapshots || (existing && !existing->empty()))
        co_return;
    QPointer self(this);
    const auto stored = co_await snapshots->loadHistory(chatId);
    if (!self || !stored || stored->empty())
        co_return;
    const MessageList *now = list(chatId);
    if (now && !now->empty())
        co_return; // messages arrived while the file was read
    std::vector<model::Message> records;
    records.reserve(stored->size());
    for (const auto &json : *stored) {
        auto m = model::Message::fromJson(json);
        if (!m)
            co_return; // a record that cannot be read: the history stays empty
        if (isDeleted(chatId, *m))
            continue;
        if (m->out && (!m->id || m->id->isEmpty())) {
            // A send the last run did not finish. A plain text is the outbox's to send again; anything with files
            // comes back failed, to be retried.
            if (isPlainText(*m))
                continue;
            m->setUploadStatus(QStringLiteral("failed"));
            m->setUploadProgress(0);
            m->setUploadFileProgress({});
        }
        records.push_back(std::move(*m));
    }
    // These ids let dropRestoredMissingFrom tell messages known only from the disk from those that
    // arrived live.
    QSet<QString> &restored = m_restored[chatId];
    restored.clear();
    for (const model::Message &m : records)
        if (m.id && !m.id->isEmpty())
            restored.insert(*m.id);
    setList(chatId, m_store.withoutHiddenOf(chatId, MessageStore::fromRecords(std::move(records), false)));
    // The stored copy may be out of date. The mark makes ensureHistory fetch even for a loaded
    // chat and keeps its retries going although there are rows to show; markLoaded takes it off.
    m_stale.insert(chatId);
    m_ctx.bumpMsgs();
}

void HistoryState::hideMsgLocally(const QString &chatId, const QString &msgId)
{
    if (msgId.isEmpty())
        return;
    m_store.hideMsg(chatId, msgId);
    m_store.redactQuotesOf(chatId, msgId);
}

void HistoryState::persistSnapshot(const QString &chatId, bool evenEmpty)
{
    SnapshotStore *snapshots = m_ctx.snapshots();
    const MessageList *list = m_store.list(chatId);
    if (!snapshots || !list || (list->empty() && !evenEmpty))
        return;
    // A list of 200 messages stores rows 140 to 199. The size test comes first because the
    // unsigned subtraction would wrap for a shorter list.
    const size_t from = list->size() > 60 ? list->size() - 60 : 0;
    std::vector<model::Message> last;
    last.reserve(list->size() - from);
    // Copies of the records are handed over, since the shared ones can still change in place while
    // the file is written.
    for (size_t i = from; i < list->size(); ++i)
        last.push_back(*(*list)[i]);
    detach(snapshots->saveHistory(chatId, std::move(last)));
}

bool HistoryState::isDeleted(const QString &chatId, const model::Message &m) const
{
    return !m_deleted.isEmpty() && m.id && !m.id->isEmpty() && m_deleted.contains(deletedKey(chatId, *m.id));
}

void HistoryState::dropRestoredMissingFrom(const QString &chatId, const std::vector<model::Message> &page)
{
    const auto it = m_restored.find(chatId);
    if (it == m_restored.end())
        return;
    // The entry is used up by one page: later pages no longer judge the restored messages, which
    // by then are either confirmed or removed.
    QSet<QString> gone = std::move(*it);
    m_restored.erase(it);
    for (const model::Message &m : page)
        if (m.id)
            gone.remove(*m.id);
    for (const QString &id : gone)
        m_store.removeMessage(chatId, id);
}

void HistoryState::forgetDeleted(const QString &chatId, const QString &messageId, bool removed)
{
    if (messageId.isEmpty())
        return;
    // Noted before any stored copy is touched, because a first page or a disk read already under
    // way may still bring the message and is filtered by this set.
    m_deleted.insert(deletedKey(chatId, messageId));
    if (removed) {
        // What memory holds is what the stored copy holds: written now, also when nothing is left.
        persistSnapshot(chatId, true);
        return;
    }
    detach(dropFromStoredCopy(chatId, messageId));
}

// Rewrites the stored copy of a chat whose messages are not in memory. The file is written back
// only if the message was found in it.
QCoro::Task<> HistoryState::dropFromStoredCopy(QString chatId, QString messageId)
{
    SnapshotStore *snapshots = m_ctx.snapshots();
    if (!snapshots)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    const auto stored = co_await snapshots->loadHistory(chatId);
    if (!self || generation != m_generation || !stored)
        co_return;
    if (const MessageList *memory = list(chatId); memory && !memory->empty()) {
        // Messages came in meanwhile: memory is the newer copy, and it went without this one.
        persistSnapshot(chatId);
        co_return;
    }
    std::vector<model::Message> kept;
    kept.reserve(stored->size());
    bool dropped = false;
    for (const auto &json : *stored) {
        auto m = model::Message::fromJson(json);
        if (!m)
            co_return; // a copy that cannot be read is never shown either
        if (m->id == messageId) {
            dropped = true;
            continue;
        }
        kept.push_back(std::move(*m));
    }
    if (dropped)
        co_await snapshots->saveHistory(chatId, std::move(kept));
}

void HistoryState::scheduleSnapshot(const QString &chatId)
{
    // Each chat has its own debounce, made on first use and poked again afterwards, so a burst of
    // changes leads to one write.
    auto &snapshot = m_snapshots[chatId];
    if (!snapshot)
        snapshot = std::make_shared<util::Debounce>(
            m_ctx.clock(), kHistorySnapshotMs, this, [this, chatId] { persistSnapshot(chatId); });
    snapshot->poke();
}

void HistoryState::retryHistorySoon(const QString &key, std::function<void()> action)
{
    // A call while a timer is already running is ignored and does not raise the count, so repeated
    // requests cannot lengthen the delay.
    if (m_retryTimers.value(key).active())
        return;
    const int attempt = m_retryCounts.value(key, 0) + 1;
    m_retryCounts.insert(key, attempt);
    m_retryTimers.insert(key, m_ctx.clock().after(historyRetryDelayMs(attempt), this, [this, key, action] {
        // Taken out before the action runs, so that the load it starts can set the next timer if
        // it fails too.
        m_retryTimers.remove(key);
        action();
    }));
}

void HistoryState::clearHistoryRetry(const QString &key)
{
    if (auto it = m_retryTimers.find(key); it != m_retryTimers.end()) {
        it->cancel();
        m_retryTimers.erase(it);
    }
    // The next failure starts again at 500 ms.
    m_retryCounts.remove(key);
}

void HistoryState::restore()
{
    m_store.restore();
}

void HistoryState::clearSession()
{
    // Raised so that fetches still waiting for an answer drop out when they resume and cannot
    // write old messages into a new session. The store's own lists are not cleared here.
    ++m_generation;
    for (auto &t : m_retryTimers)
        t.cancel();
    m_retryTimers.clear();
    m_retryCounts.clear();
    m_snapshots.clear();
    m_deleted.clear();
    m_restored.clear();
    m_loaded.clear();
    m_stale.clear();
    m_loading.clear();
    m_loadingOlder.clear();
    m_loadingNewer.clear();
    m_newerFrom.clear();
    m_hasMore.clear();
    m_loadError.clear();
    emit loadingChanged();
}

} // namespace state
