/*
 * Keeps each chat's messages in memory, fills them from disk and then from the service, and feeds
 * the open chat's list to the model. ensureHistory shows a disk copy first, marks it stale and
 * merges the first page over it; loadOlderMessages puts earlier pages in front. Changes to a list
 * go together with its id index, which is either updated in step or dropped and rebuilt at the
 * next lookup. Coroutines compare m_generation after waiting, so that an answer from before
 * clearSession cannot write into the new session.
 */
#include "state/HistoryState.h"

#include "state/AppState.h"
#include "state/ChatListState.h"
#include "state/ComposerState.h"
#include "state/NavigationState.h"
#include "storage/PrefsStore.h"

#include <QPointer>

namespace state {

namespace {
// Shared by persistHiddenMsgs and restore; under a changed key, lists already stored would no
// longer be found.
const QString kHiddenKey = QStringLiteral("hidden.messages");
} // namespace

HistoryState::HistoryState(AppState &app)
    : QObject(&app)
    , m_app(app)
{ }

// Null means no list was ever set for the chat, which differs from a list that is empty. The
// pointer leads into m_msgs, so fetch it again after a co_await or a change to that hash.
const MessageList *HistoryState::list(const QString &chatId) const
{
    const auto it = m_msgs.constFind(chatId);
    return it == m_msgs.cend() ? nullptr : &*it;
}

namespace {
// Joins both ids, since a post is identified together with its channel: chat "c1" and post "7"
// give "c1|7".
QString postKeyOf(const QString &postChatId, const QString &postId)
{
    return postChatId + QLatin1Char('|') + postId;
}
} // namespace

// Builds the index on first use and returns it unchanged until invalidate removes it. Messages
// without an id, such as an unconfirmed echo, are left out of byId. The reference leads into
// m_index and must not be kept across calls that may insert there.
const HistoryState::IdIndex &HistoryState::indexFor(const QString &chatId) const
{
    IdIndex &index = m_index[chatId];
    if (index.valid)
        return index;
    index.byId.clear();
    index.posts.clear();
    if (const MessageList *l = list(chatId)) {
        index.byId.reserve(qsizetype(l->size()));
        for (const auto &m : *l) {
            if (m->id && !m->id->isEmpty())
                index.byId.insert(*m->id, m);
            if (!m->postId.isEmpty())
                index.posts.insert(postKeyOf(m->postChatId, m->postId));
        }
    }
    index.valid = true;
    return index;
}

// Does nothing without a valid index: a partial one would hide the older messages, while a missing
// one is built from the whole list when next needed.
void HistoryState::indexAdd(const QString &chatId, const MessagePtr &message)
{
    auto it = m_index.find(chatId);
    if (it == m_index.end() || !it->valid)
        return;
    if (message->id && !message->id->isEmpty())
        it->byId.insert(*message->id, message);
    if (!message->postId.isEmpty())
        it->posts.insert(postKeyOf(message->postChatId, message->postId));
}

bool HistoryState::containsId(const QString &chatId, const QString &messageId) const
{
    // Checking the list first keeps a lookup in an unknown chat from leaving an empty index entry
    // behind.
    return !messageId.isEmpty() && list(chatId) && indexFor(chatId).byId.contains(messageId);
}

bool HistoryState::containsPost(const QString &chatId, const QString &postChatId, const QString &postId) const
{
    return !postId.isEmpty() && list(chatId) && indexFor(chatId).posts.contains(postKeyOf(postChatId, postId));
}

void HistoryState::setList(const QString &chatId, MessageList list)
{
    m_msgs.insert(chatId, std::move(list));
    // The old index holds pointers to the replaced records, so it has to go before anything looks
    // up an id again.
    invalidate(chatId);
    if (chatId == m_app.nav()->active())
        showActive();
}

void HistoryState::append(const QString &chatId, MessagePtr message)
{
    indexAdd(chatId, message);
    // Stored as a copy of the pointer because the model call below moves from message.
    m_msgs[chatId].push_back(message);
    // Adds a single row only if the model already shows this chat; if the chat is active but not
    // yet shown, the whole list is handed over.
    if (chatId == m_model.chatId() && chatId == m_app.nav()->active())
        m_model.append(std::move(message));
    else if (chatId == m_app.nav()->active())
        showActive();
}

// Compares addresses and not ids, so it also finds a message that has no id yet.
bool HistoryState::removeRecord(const QString &chatId, const model::Message *record)
{
    auto it = m_msgs.find(chatId);
    if (it == m_msgs.end())
        return false;
    const auto pos = std::find_if(it->begin(), it->end(), [&](const MessagePtr &m) { return m.get() == record; });
    if (pos == it->end())
        return false;
    it->erase(pos);
    // Without this, findById would still return the erased message, which the index keeps alive
    // through its shared pointer.
    invalidate(chatId);
    if (chatId == m_app.nav()->active())
        showActive();
    return true;
}

bool HistoryState::removeMessage(const QString &chatId, const QString &messageId)
{
    auto it = m_msgs.find(chatId);
    if (it == m_msgs.end() || messageId.isEmpty())
        return false;
    auto &list = *it;
    // A record without an id never equals messageId, so pending messages are not removed here.
    const auto pos = std::find_if(list.begin(), list.end(), [&](const MessagePtr &m) { return m->id == messageId; });
    if (pos == list.end())
        return false;
    list.erase(pos);
    invalidate(chatId);
    if (chatId == m_app.nav()->active())
        showActive();
    return true;
}

MessagePtr HistoryState::findById(const QString &chatId, const QString &messageId) const
{
    if (messageId.isEmpty() || !list(chatId))
        return {};
    return indexFor(chatId).byId.value(messageId);
}

void HistoryState::refresh(const QString &chatId, const model::Message *message)
{
    // The record may have just got its id (an echo confirmed).
    if (message && message->id && !message->id->isEmpty()) {
        auto it = m_index.find(chatId);
        // An id already in the index leaves it alone, so ordinary edits cost no rebuild. A new id
        // drops the index, and the next lookup collects it from the list.
        if (it != m_index.end() && it->valid && !it->byId.contains(*message->id))
            invalidate(chatId);
    }
    if (chatId == m_model.chatId())
        m_model.refresh(message);
}

void HistoryState::forget(const QString &chatId)
{
    m_msgs.remove(chatId);
    invalidate(chatId);
    m_loaded.remove(chatId);
    m_stale.remove(chatId);
    m_hasMore.remove(chatId);
    if (chatId == m_model.chatId())
        m_model.clear();
}

void HistoryState::showActive()
{
    const QString active = m_app.nav()->active();
    if (active.isEmpty()) {
        if (!m_model.chatId().isEmpty())
            m_model.clear();
        return;
    }
    const MessageList *l = list(active);
    // An active chat with no list is shown as empty, so that messages of the previous chat do not
    // stay on screen.
    m_model.show(active, l ? *l : MessageList());
}

bool HistoryState::activeLoading() const
{
    return m_loading.contains(m_app.nav()->active());
}
bool HistoryState::activeLoadingOlder() const
{
    return m_loadingOlder.contains(m_app.nav()->active());
}

// Both sets change together because ensureHistory skips a chat only when it is loaded and not
// stale.
void HistoryState::markLoaded(const QString &chatId)
{
    m_loaded.insert(chatId);
    m_stale.remove(chatId);
}

// Takes the records by value and moves each into its own shared message. With markOut, used for
// the saved chat, every record counts as outgoing; otherwise out keeps the value it came with.
MessageList HistoryState::fromRecords(std::vector<model::Message> records, bool markOut) const
{
    MessageList out;
    out.reserve(records.size());
    for (auto &r : records) {
        if (markOut)
            r.out = true;
        out.push_back(std::make_shared<model::Message>(std::move(r)));
    }
    return out;
}

// Filters out hidden messages before merging, so a fetched page cannot bring them back.
MessageList HistoryState::mergePage(const QString &chatId, const MessageList &page) const
{
    MessageList fresh = withoutHidden(chatId, page, m_hidden);
    const MessageList *memory = list(chatId);
    // A page asked for before the user's reaction reached the service still has the reactions from before.
    for (MessagePtr &p : fresh) {
        if (!p->id || !m_app.actions()->reactionInFlight(chatId, *p->id))
            continue;
        if (const MessagePtr shown = findById(chatId, *p->id)) {
            // Works on a copy, since the record may be shared with the caller's page. Just the
            // reactions come from memory; the other fields stay as fetched.
            p = std::make_shared<model::Message>(*p);
            p->reacts = shown->reacts;
        }
    }
    return mergeHistoryPage(memory ? *memory : MessageList(), fresh);
}

// Runs the first load of a chat: disk copy, then first page, then merge. Returns at once for a
// draft, a chat that is loaded and fresh, one already loading, or when there is no backend.
QCoro::Task<> HistoryState::ensureHistory(QString chatId)
{
    if (m_app.nav()->isDraftChat(chatId))
        co_return;
    if (m_loaded.contains(chatId) && !m_stale.contains(chatId))
        co_return;
    ChatBackend *backend = m_app.backend();
    if (m_loading.contains(chatId) || !backend)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    // Tests self first, since reading m_generation through a destroyed object would be invalid. It
    // has to be called after every co_await, before any member is touched.
    auto alive = [&] { return self && generation == m_generation; };
    // Set before the first wait, so a second call for the same chat stops at the check above.
    m_loading.insert(chatId);
    emit loadingChanged();
    co_await restoreHistoryFromDisk(chatId);
    if (!alive())
        co_return;
    m_app.notify();
    const auto page = co_await backend->fetchHistory(chatId, 0, kPageSize);
    if (!alive())
        co_return;
    const QString key = QStringLiteral("init:") + chatId;
    const bool isActive = chatId == m_app.nav()->active();
    // Read after the waits, because the disk restore or an incoming message may have created or
    // replaced the list meanwhile.
    const MessageList *memory = list(chatId);
    const bool hasMemory = memory && !memory->empty();
    if (page.ok()) {
        // An empty page is accepted at once only if memory is empty too. With messages already
        // shown it is doubted and asked for again.
        if (!page.value->messages.empty() || !hasMemory) {
            const MessageList fetched = fromRecords(page.value->messages, m_app.chatList()->isSaved(chatId));
            setList(chatId, mergePage(chatId, fetched));
            markLoaded(chatId);
            m_hasMore.insert(chatId, page.value->hasMore);
            clearHistoryRetry(key);
            m_app.bumpMsgs();
            m_app.chatList()->persistHistorySnapshot(chatId);
            if (isActive)
                m_app.composer()->syncOpenedChatRead(chatId);
        } else if (retryCount(key) < kEmptyPageRetries) {
            // Each retry raises the count, so with kEmptyPageRetries at 6 the first six empty
            // answers schedule another request and the seventh marks the chat loaded. An inactive
            // chat gets no timer and stays unloaded until the next call.
            if (isActive)
                retryHistorySoon(key, [this, chatId] { detach(ensureHistory(chatId)); });
        } else {
            markLoaded(chatId);
        }
    } else if (isActive && (!hasMemory || m_stale.contains(chatId))) {
        // A failed request is repeated only if the open chat has nothing to show or just its disk
        // copy.
        retryHistorySoon(key, [this, chatId] { detach(ensureHistory(chatId)); });
    }
    // Reached after success and failure alike; a chat left in m_loading would be refused by every
    // later ensureHistory.
    m_loading.remove(chatId);
    emit loadingChanged();
    m_app.notify();
}

void HistoryState::takeOlderPage(const QString &chatId, const MessageList &page, bool hasMore)
{
    auto it = m_msgs.find(chatId);
    if (it != m_msgs.end() && !page.empty()) {
        // Hidden messages are removed first, since keepNewOlder enters what it sees into the index
        // and they would then count as loaded.
        const MessageList kept = keepNewOlder(chatId, withoutHidden(chatId, page, m_hidden));
        if (!kept.empty()) {
            // Needs no invalidate: keepNewOlder has already taught the index these messages.
            it->insert(it->begin(), kept.begin(), kept.end());
            if (chatId == m_model.chatId() && chatId == m_app.nav()->active())
                m_model.prepend(kept);
            else if (chatId == m_app.nav()->active())
                showActive();
            m_app.bumpMsgs();
        }
    }
    // Stored even if the page brought nothing, so a final empty page ends further loading.
    m_hasMore.insert(chatId, hasMore);
}

MessageList HistoryState::keepNewOlder(const QString &chatId, const MessageList &page)
{
    // Makes the entry valid before it is written to; additions to an invalid one would be wiped by
    // the next build.
    indexFor(chatId);
    IdIndex &index = m_index[chatId];
    MessageList kept;
    for (const auto &m : page) {
        if (m->id && !m->id->isEmpty()) {
            if (index.byId.contains(*m->id))
                continue;
            // Learning each id at once also drops repeats within the page: ids 5, 5, 6 keep one 5
            // and the 6.
            index.byId.insert(*m->id, m);
        }
        if (!m->postId.isEmpty()) {
            const QString key = postKeyOf(m->postChatId, m->postId);
            if (index.posts.contains(key))
                continue;
            index.posts.insert(key);
        }
        kept.push_back(m);
    }
    return kept;
}

void HistoryState::loadOlder(const QString &chatId)
{
    detach(loadOlderMessages(chatId));
}

QCoro::Task<> HistoryState::loadOlderMessages(QString chatId)
{
    ChatBackend *backend = m_app.backend();
    const MessageList *memory = list(chatId);
    if (!backend || !hasMoreHistory(chatId) || m_loadingOlder.contains(chatId) || !memory || memory->empty())
        co_return;
    // Takes the first sequence number of at least 1, skipping messages without one: 0, 0, 41, 42
    // gives 41.
    qint64 beforeSeq = 0;
    for (const auto &m : *memory) {
        if (m->seq >= 1) {
            beforeSeq = m->seq;
            break;
        }
    }
    // Stops here because 0 is what ensureHistory sends for the first page, not for an older one.
    if (beforeSeq == 0)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    m_loadingOlder.insert(chatId);
    emit loadingChanged();
    m_app.notify();
    const auto page = co_await backend->fetchHistory(chatId, beforeSeq, kPageSize);
    if (!self || generation != m_generation)
        co_return;
    // The prefix keeps timers and counts apart from those of the first page, which use "init:".
    const QString key = QStringLiteral("older:") + chatId;
    if (page.ok()) {
        takeOlderPage(
            chatId, fromRecords(page.value->messages, m_app.chatList()->isSaved(chatId)), page.value->hasMore);
        clearHistoryRetry(key);
    } else if (chatId == m_app.nav()->active()) {
        retryHistorySoon(key, [this, chatId] { detach(loadOlderMessages(chatId)); });
    }
    m_loadingOlder.remove(chatId);
    emit loadingChanged();
    m_app.notify();
}

// Fills an empty chat from its stored snapshot and never replaces messages in memory. A chat
// without a usable snapshot is left as it was, and ensureHistory goes on to the service either
// way.
QCoro::Task<> HistoryState::restoreHistoryFromDisk(QString chatId)
{
    SnapshotStore *snapshots = m_app.snapshots();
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
        records.push_back(std::move(*m));
    }
    setList(chatId, withoutHidden(chatId, fromRecords(std::move(records), false), m_hidden));
    // Keeps the disk copy from passing as current: ensureHistory still fetches, and retries a
    // failure although messages are shown.
    m_stale.insert(chatId);
    m_app.bumpMsgs();
    m_app.notify();
}

bool HistoryState::isHiddenMsg(const QString &chatId, const QString &msgId) const
{
    return !msgId.isEmpty() && m_hidden.contains(hiddenMsgKey(chatId, msgId));
}

void HistoryState::hideMsgLocally(const QString &chatId, const QString &msgId)
{
    if (msgId.isEmpty())
        return;
    const QString key = hiddenMsgKey(chatId, msgId);
    if (!m_hidden.contains(key)) {
        m_hidden.insert(key);
        persistHiddenMsgs();
    }
    // Runs even if the message was hidden before, as a quote of it may have been made since.
    m_app.composer()->redactQuotesOf(chatId, msgId);
}

void HistoryState::persistHiddenMsgs()
{
    m_app.accountPrefs().setStringList(kHiddenKey, QStringList(m_hidden.begin(), m_hidden.end()));
}

void HistoryState::retryHistorySoon(const QString &key, std::function<void()> action)
{
    // One timer per key: while it is pending, a further request is dropped and the attempt is not
    // counted.
    if (m_retryTimers.value(key).active())
        return;
    const int attempt = m_retryCounts.value(key, 0) + 1;
    m_retryCounts.insert(key, attempt);
    m_retryTimers.insert(key, m_app.clock().after(historyRetryDelayMs(attempt), this, [this, key, action] {
        // Frees the key before the action runs, so the action can schedule the next attempt.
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
    // Starts the count over, so the next failure waits the delay of attempt 1 again.
    m_retryCounts.remove(key);
}

void HistoryState::restore()
{
    const QStringList stored = m_app.accountPrefs().getStringList(kHiddenKey).value_or(QStringList());
    m_hidden = QSet<QString>(stored.begin(), stored.end());
}

void HistoryState::clearSession()
{
    // Makes suspended loads return without cleaning up after themselves, which is why the loading
    // sets are emptied below.
    ++m_generation;
    for (auto &t : m_retryTimers)
        t.cancel();
    m_retryTimers.clear();
    m_retryCounts.clear();
    m_msgs.clear();
    m_loaded.clear();
    m_stale.clear();
    m_loading.clear();
    m_loadingOlder.clear();
    m_hasMore.clear();
    // Empties the set in memory without persisting it; the stored list stays for restore.
    m_hidden.clear();
    m_index.clear();
    m_model.clear();
    emit loadingChanged();
}

} // namespace state
