/*
 * Keeps the loaded messages of each chat, oldest first, and passes the active chat's visible part
 * to the row model. A long list can have a gap: a shown window in front, then a tail of the newest
 * messages that stays out of sight until the gap closes or the window is dropped. Changes to a
 * list must keep three things in step: the lazily built index of ids and posts, the tail's count,
 * and the set of changed chats that takeChangedChats hands out. Hidden messages and reactions in
 * flight are kept apart and applied when pages are merged.
 */
#include "state/stores/MessageStore.h"

#include "l10n/L10n.h"
#include "state/StateContext.h"
#include "state/stores/ChatStore.h"

#include <algorithm>
#include <utility>

namespace state {

namespace {
const QString kHiddenKey = QStringLiteral("hidden.messages");

// The separator keeps pairs apart: "1" with "23" gives "1|23", while "12" with "3" gives "12|3".
QString postKeyOf(const QString &postChatId, const QString &postId)
{
    return postChatId + QLatin1Char('|') + postId;
}

QString reactionKey(const QString &chatId, const QString &messageId)
{
    return chatId + QLatin1Char('/') + messageId;
}
} // namespace

MessageStore::MessageStore(StateContext &ctx, ChatStore &chats, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
{ }

bool MessageStore::isActive(const QString &chatId) const
{
    return chatId == m_chats.active();
}

const MessageList *MessageStore::list(const QString &chatId) const
{
    const auto it = m_msgs.constFind(chatId);
    return it == m_msgs.cend() ? nullptr : &*it;
}

// Built on first use and kept until invalidated. It covers the whole list, tail included, so a
// message out of sight still counts as loaded.
MessageStore::IdIndex &MessageStore::indexFor(const QString &chatId) const
{
    IdIndex &index = m_index[chatId];
    if (index.valid)
        return index;
    index.byId.clear();
    index.posts.clear();
    if (const MessageList *l = list(chatId)) {
        // A quarter more for older pages to come: paging back into a long history does not grow the index
        // (and copy it) on its first pages.
        index.byId.reserve(l->size() + l->size() / 4);
        for (const auto &m : *l) {
            if (m->id && !m->id->isEmpty())
                index.byId.assign(*m->id, m);
            if (!m->postId().isEmpty())
                index.posts.insert(postKeyOf(m->postChatId(), m->postId()));
        }
    }
    index.valid = true;
    return index;
}

// An index that is missing or stale is left alone: the next lookup rebuilds it from the list,
// which holds the message by then.
void MessageStore::indexAdd(const QString &chatId, const MessagePtr &message)
{
    auto it = m_index.find(chatId);
    if (it == m_index.end() || !it->valid)
        return;
    if (message->id && !message->id->isEmpty())
        it->byId.assign(*message->id, message);
    if (!message->postId().isEmpty())
        it->posts.insert(postKeyOf(message->postChatId(), message->postId()));
}

bool MessageStore::containsId(const QString &chatId, const QString &messageId) const
{
    // The list is checked first, since indexFor would otherwise create an index entry for a chat
    // that is not loaded.
    return !messageId.isEmpty() && list(chatId) && indexFor(chatId).byId.contains(messageId);
}

bool MessageStore::containsPost(const QString &chatId, const QString &postChatId, const QString &postId) const
{
    return !postId.isEmpty() && list(chatId) && indexFor(chatId).posts.contains(postKeyOf(postChatId, postId));
}

// Replaces everything, so a former gap is forgotten and the whole new list is shown. A page that
// must leave a gap in place goes through takePage instead.
void MessageStore::setList(const QString &chatId, MessageList list)
{
    m_changed.insert(chatId);
    m_tails.remove(chatId);
    m_msgs[chatId] = std::move(list); // QHash::insert would copy the list
    invalidate(chatId);
    if (isActive(chatId))
        showActive();
}

void MessageStore::append(const QString &chatId, MessagePtr message)
{
    // With a gap the end of the list is not on screen, so a new message must not become a row
    // below the window.
    if (const auto tail = m_tails.find(chatId); tail != m_tails.end()) {
        // The user's own new message takes the list back to the newest, where it shows.
        if (message->out && !(message->id && !message->id->isEmpty())) {
            // This removes the tail entry, so the code below appends as for a list without a gap.
            dropWindow(chatId);
        } else {
            ++tail->count; // a live message belongs to the tail, out of sight
            m_changed.insert(chatId);
            indexAdd(chatId, message);
            m_msgs[chatId].push_back(std::move(message));
            return;
        }
    }
    m_changed.insert(chatId);
    indexAdd(chatId, message);
    m_msgs[chatId].push_back(message);
    // One row is added when the model already shows this chat; otherwise the whole list has to be
    // shown first.
    if (chatId == m_model.chatId() && isActive(chatId))
        m_model.append(std::move(message));
    else if (isActive(chatId))
        showActive();
}

// Finds the record by address, which also works for one that has no id yet.
bool MessageStore::removeRecord(const QString &chatId, const model::Message *record)
{
    auto it = m_msgs.find(chatId);
    if (it == m_msgs.end())
        return false;
    const auto pos = std::find_if(it->begin(), it->end(), [&](const MessagePtr &m) { return m.get() == record; });
    if (pos == it->end())
        return false;
    // Counted before the erase, while the position is valid. In a list of 10 with a tail of 3,
    // index 7 is 3 from the end and belongs to the tail; index 6 is 4 from the end and belongs to
    // the window.
    if (const auto tail = m_tails.find(chatId); tail != m_tails.end() && size_t(it->end() - pos) <= tail->count)
        --tail->count;
    it->erase(pos);
    m_changed.insert(chatId);
    invalidate(chatId);
    if (isActive(chatId))
        showActive();
    return true;
}

bool MessageStore::removeMessage(const QString &chatId, const QString &messageId)
{
    auto it = m_msgs.find(chatId);
    if (it == m_msgs.end() || messageId.isEmpty())
        return false;
    auto &list = *it;
    const auto pos = std::find_if(list.begin(), list.end(), [&](const MessagePtr &m) { return m->id == messageId; });
    if (pos == list.end())
        return false;
    if (const auto tail = m_tails.find(chatId); tail != m_tails.end() && size_t(list.end() - pos) <= tail->count)
        --tail->count;
    list.erase(pos);
    m_changed.insert(chatId);
    invalidate(chatId);
    if (isActive(chatId))
        showActive();
    return true;
}

// Returns a null pointer for an empty id, a chat that is not loaded or an unknown message.
MessagePtr MessageStore::findById(const QString &chatId, const QString &messageId) const
{
    if (messageId.isEmpty() || !list(chatId))
        return {};
    return indexFor(chatId).byId.find(messageId);
}

void MessageStore::refresh(const QString &chatId, const model::Message *message, const QList<int> &roles)
{
    // Records are edited in place, so this call is what marks the chat as changed and lets the
    // view know.
    m_changed.insert(chatId);
    // The record may have just got its id (an echo confirmed).
    if (message && message->id && !message->id->isEmpty()) {
        auto it = m_index.find(chatId);
        if (it != m_index.end() && it->valid && !it->byId.contains(*message->id))
            invalidate(chatId);
    }
    if (chatId == m_model.chatId())
        m_model.refresh(message, roles);
}

void MessageStore::forget(const QString &chatId)
{
    m_changed.insert(chatId);
    m_msgs.remove(chatId);
    m_tails.remove(chatId);
    invalidate(chatId);
    if (chatId == m_model.chatId())
        m_model.clear();
}

void MessageStore::showActive()
{
    const QString &active = m_chats.active();
    if (active.isEmpty()) {
        if (!m_model.chatId().isEmpty())
            m_model.clear();
        return;
    }
    const MessageList *l = list(active);
    // The model gets the window alone. Rows from the tail would appear to follow it directly, with
    // the missing messages unmarked.
    if (l && hasGap(active)) {
        m_model.show(active, MessageList(l->begin(), l->begin() + qsizetype(shownCount(active))));
        return;
    }
    m_model.show(active, l ? *l : MessageList());
}

size_t MessageStore::shownCount(const QString &chatId) const
{
    const MessageList *l = list(chatId);
    if (!l)
        return 0;
    const auto tail = m_tails.constFind(chatId);
    // The tail's count is capped at the list's size, so the unsigned subtraction cannot wrap
    // around.
    return tail == m_tails.cend() ? l->size() : l->size() - std::min(l->size(), tail->count);
}

qint64 MessageStore::tailFromSeq(const QString &chatId) const
{
    return m_tails.value(chatId).fromSeq;
}

// Removes the range [from, to) and takes its entries out of the index one by one, which spares a
// full rebuild. Neither the tail's count nor the model is updated here; that is left to the
// caller.
void MessageStore::eraseRecords(const QString &chatId, MessageList &list, size_t from, size_t to)
{
    if (from >= to)
        return;
    if (auto it = m_index.find(chatId); it != m_index.end() && it->valid) {
        for (size_t i = from; i < to; ++i) {
            const model::Message &m = *list[i];
            // An id is dropped only if the index points to this very record; another record with
            // the same id keeps its entry.
            if (m.id && !m.id->isEmpty() && it->byId.find(*m.id) == list[i])
                it->byId.erase(*m.id);
            if (!m.postId().isEmpty())
                it->posts.remove(postKeyOf(m.postChatId(), m.postId()));
        }
    }
    list.erase(list.begin() + qsizetype(from), list.begin() + qsizetype(to));
    m_changed.insert(chatId);
}

// Cuts the newer end of the window down to maxShown and leaves a gap before the tail. With 500
// messages, maxShown 200 and keepTail 50, records 200 to 449 go, leaving 200 shown and 50 in the
// tail. If a gap exists already, its tail stays as it is and keepTail is not used.
bool MessageStore::trimWindow(const QString &chatId, size_t maxShown, size_t keepTail)
{
    auto it = m_msgs.find(chatId);
    if (it == m_msgs.end())
        return false;
    MessageList &list = *it;
    const size_t shown = shownCount(chatId);
    if (shown <= maxShown)
        return false;
    if (!hasGap(chatId)) {
        // The tail starts at the first message the service numbered: a send still on its way has no seq yet.
        const size_t count = std::min(keepTail, list.size() - maxShown);
        qint64 fromSeq = 0;
        for (size_t i = list.size() - count; i < list.size() && fromSeq == 0; ++i)
            fromSeq = list[i]->seq;
        // Without a numbered message in the tail there is no seq to mark where the gap ends, so
        // nothing is trimmed.
        if (fromSeq <= 0)
            return false;
        m_tails.insert(chatId, Tail{count, fromSeq});
    }
    eraseRecords(chatId, list, maxShown, list.size() - m_tails.value(chatId).count);
    if (isActive(chatId))
        showActive();
    return true;
}

bool MessageStore::trimWindowFront(const QString &chatId, size_t maxShown)
{
    auto it = m_msgs.find(chatId);
    const size_t shown = shownCount(chatId);
    if (it == m_msgs.end() || shown <= maxShown)
        return false;
    // Drops the oldest records of the window: with 300 shown and a limit of 200, the first 100 go.
    // The tail is counted from the end, so it is not affected.
    eraseRecords(chatId, *it, 0, shown - maxShown);
    if (isActive(chatId))
        showActive();
    return true;
}

// Adds a newer page to the end of the window. `closes` says the page reaches the tail; the tail
// entry is then removed and the list becomes one run again, even if the page brought nothing new.
void MessageStore::appendNewer(const QString &chatId, const MessageList &page, bool closes)
{
    auto it = m_msgs.find(chatId);
    const auto tail = m_tails.constFind(chatId);
    if (it == m_msgs.end() || tail == m_tails.cend())
        return;
    MessageList &list = *it;
    const size_t shown = list.size() - tail->count;
    // Messages without a seq are skipped while looking back for the last numbered one in the
    // window.
    qint64 lastSeq = 0;
    for (size_t i = shown; i > 0 && lastSeq == 0; --i)
        lastSeq = list[i - 1]->seq;
    const qint64 fromSeq = tail->fromSeq;
    // Only what lies between the window and the tail: the rest is loaded, or is the tail's.
    MessageList between;
    // With a window ending at 120, a tail from 200 and a closing page of 118 to 205, 121 to 199
    // pass.
    for (const MessagePtr &m : page)
        if (m->seq > lastSeq && !(closes && m->seq >= fromSeq))
            between.push_back(m);
    std::vector<MessagePtr> kept;
    collectNew(chatId, between, kept);
    if (kept.empty() && !closes)
        return;
    m_changed.insert(chatId);
    list.insert(list.begin() + qsizetype(shown), kept.begin(), kept.end());
    if (closes)
        m_tails.remove(chatId);
    if (isActive(chatId))
        showActive();
}

void MessageStore::dropWindow(const QString &chatId)
{
    auto it = m_msgs.find(chatId);
    if (it == m_msgs.end() || !hasGap(chatId))
        return;
    // The window goes and the tail becomes the whole list. The records must be erased while the
    // tail entry exists, because shownCount is derived from it.
    eraseRecords(chatId, *it, 0, shownCount(chatId));
    m_tails.remove(chatId);
    emit windowDropped(chatId);
    if (isActive(chatId))
        showActive();
}

MessageList MessageStore::fromRecords(std::vector<model::Message> records, bool markOut)
{
    MessageList out;
    for (auto &r : records) {
        if (markOut)
            r.out = true;
        out.push_back(std::make_shared<model::Message>(std::move(r)));
    }
    return out;
}

// Computes the merged list without storing it. `changed` is filled by the merge, and takePage
// announces those records once the result is in place.
MessageList MessageStore::mergePage(
    const QString &chatId, const MessageList &page, std::vector<MessagePtr> *changed) const
{
    MessageList fresh = withoutHidden(chatId, page, m_hidden);
    const MessageList *memory = list(chatId);
    // A page asked for before the user's reaction reached the service still has the reactions from before.
    for (MessagePtr &p : fresh) {
        if (!p->id || !reactionInFlight(chatId, *p->id))
            continue;
        if (const MessagePtr shown = findById(chatId, *p->id)) {
            // The reactions go into a copy, so the record held by the caller's page is not
            // altered.
            p = std::make_shared<model::Message>(*p);
            p->reacts = shown->reacts;
        }
    }
    // A first page is the newest: with a gap it is the tail's.
    if (memory && hasGap(chatId)) {
        const MessageList tail(memory->end() - qsizetype(m_tails.value(chatId).count), memory->end());
        return mergeHistoryPage(tail, fresh, changed);
    }
    return mergeHistoryPage(memory ? *memory : MessageList(), fresh, changed);
}

void MessageStore::takePage(const QString &chatId, const MessageList &page)
{
    std::vector<MessagePtr> changed;
    // With a gap the page is merged into the tail alone, and the window on screen stays as it is.
    // The merge comes first, because it reads the old tail that is erased below.
    if (hasGap(chatId)) {
        MessageList merged = mergePage(chatId, page, &changed);
        MessageList &list = m_msgs[chatId];
        const size_t shown = shownCount(chatId);
        list.erase(list.begin() + qsizetype(shown), list.end());
        const size_t count = merged.size();
        list.insert(list.end(), merged.begin(), merged.end());
        Tail &tail = m_tails[chatId];
        tail.count = count;
        for (const MessagePtr &m : merged)
            if (m->seq > 0) {
                // The first numbered message gives the start, and it can only move back: a tail
                // from 300 becomes 280 if the merged part starts at 280, and stays 300 if that
                // starts at 310.
                tail.fromSeq = std::min(tail.fromSeq, m->seq);
                break;
            }
        m_changed.insert(chatId);
        invalidate(chatId);
        for (const MessagePtr &m : changed)
            refresh(chatId, m.get());
        return;
    }
    // The list is set before the refreshes, so the model already has the records they name.
    setList(chatId, mergePage(chatId, page, &changed));
    for (const MessagePtr &m : changed)
        refresh(chatId, m.get());
}

// The kept messages are entered in the index here, before the caller has put them in the list.
MessageList MessageStore::keepNewOlder(const QString &chatId, const MessageList &page)
{
    std::vector<MessagePtr> kept;
    collectNew(chatId, page, kept);
    return MessageList(kept.begin(), kept.end());
}

// Passes on the messages of a page that are neither hidden nor loaded, in page order. Each one
// kept is indexed at once, so a repeat within the same page is dropped too. A message with neither
// id nor post has nothing to compare and is kept.
void MessageStore::collectNew(const QString &chatId, const MessageList &page, std::vector<MessagePtr> &kept)
{
    IdIndex &index = indexFor(chatId);
    // Hashed and their slots fetched first: in a long history each id's slot is a miss of its own, and the
    // probes below, one after another, would wait for them one at a time.
    m_olderHashes.clear();
    for (const auto &m : page) {
        // A message without an id still gets an entry, so that hashes and page share the same
        // positions.
        const size_t hash = m->id && !m->id->isEmpty() ? MessageIdIndex::hashOf(*m->id) : 0;
        index.byId.prefetch(hash);
        m_olderHashes.push_back(hash);
    }
    for (size_t i = 0; i < page.size(); ++i) {
        const MessagePtr &m = page[i];
        const bool hasId = m->id && !m->id->isEmpty();
        if (hasId && isHiddenMsg(chatId, *m->id))
            continue;
        QString post;
        if (!m->postId().isEmpty()) {
            // The post is checked before the id is inserted; otherwise a message dropped for its
            // post would leave its id in the index as loaded.
            post = postKeyOf(m->postChatId(), m->postId());
            if (index.posts.contains(post))
                continue;
        }
        // One probe: the id is added when it is new, and nothing changes when it is loaded already.
        if (hasId && !index.byId.insertNew(*m->id, m, m_olderHashes[i]))
            continue;
        if (!post.isEmpty())
            index.posts.insert(post);
        kept.push_back(m);
    }
}

// Returns whether anything was added; false also covers a chat that is not loaded and a page that
// is loaded already.
bool MessageStore::prependOlder(const QString &chatId, const MessageList &page)
{
    auto it = m_msgs.find(chatId);
    if (it == m_msgs.end() || page.empty())
        return false;
    // The store's own buffer, taken for the call: a page costs no allocation of its own on the way in.
    std::vector<MessagePtr> kept = std::exchange(m_olderKept, {});
    collectNew(chatId, page, kept);
    const bool any = !kept.empty();
    if (any) {
        m_changed.insert(chatId);
        it->insert(it->begin(), kept.begin(), kept.end());
        if (chatId == m_model.chatId() && isActive(chatId))
            m_model.prepend(kept);
        else if (isActive(chatId))
            showActive();
    }
    // Clearing keeps the vector's capacity, and moving it back lets the next page reuse it.
    kept.clear();
    m_olderKept = std::move(kept);
    return any;
}

// Hands over the changed chats and starts a new set, so each change is reported once. `all` is
// true after clear(), when single chats can no longer be named.
QSet<util::TextKey> MessageStore::takeChangedChats(bool *all)
{
    *all = std::exchange(m_changedAll, false);
    return std::exchange(m_changed, {});
}

void MessageStore::redactQuotesOf(const QString &chatId, const QString &msgId)
{
    if (!msgId.isEmpty())
        redactQuotesOf(chatId, QSet<QString>{msgId});
}

void MessageStore::redactQuotesOf(const QString &chatId, const QSet<QString> &msgIds)
{
    const MessageList *messages = list(chatId);
    if (msgIds.isEmpty() || !messages)
        return;
    const QString deleted = l10n::tr(QStringLiteral("Сообщение удалено"));
    bool changed = false;
    for (const auto &m : *messages) {
        // Quotes that already carry the text are skipped, so a repeated call announces nothing.
        // The views are bumped once after the loop, however many quotes changed.
        if (m->reply && m->reply->text != deleted && msgIds.contains(m->reply->msgId)) {
            model::ReplyQuote q = *m->reply;
            q.text = deleted;
            m->reply = q;
            refresh(chatId, m.get(), {MessageListModel::ReplyTextRole});
            changed = true;
        }
    }
    if (changed)
        m_ctx.bumpMsgs();
}

bool MessageStore::isHiddenMsg(const QString &chatId, const QString &msgId) const
{
    // Asked for every message that arrives: no key is built while nothing is hidden.
    return !msgId.isEmpty() && !m_hidden.isEmpty() && m_hidden.contains(hiddenMsgKey(chatId, msgId));
}

bool MessageStore::hideMsg(const QString &chatId, const QString &msgId)
{
    return hideMsgs(chatId, {msgId}) > 0;
}

// Returns how many ids were newly hidden: "a", "a" and an empty one give 1. The loaded list is not
// touched; hidden messages are filtered out as pages come in.
int MessageStore::hideMsgs(const QString &chatId, const QStringList &msgIds)
{
    int added = 0;
    for (const QString &id : msgIds) {
        if (id.isEmpty())
            continue;
        const QString key = hiddenMsgKey(chatId, id);
        if (m_hidden.contains(key))
            continue;
        m_hidden.insert(key);
        ++added;
    }
    // The whole set is one stored value: written once, however many were hidden.
    if (added > 0)
        m_ctx.accountPrefs().setStringList(kHiddenKey, QStringList(m_hidden.begin(), m_hidden.end()));
    return added;
}

MessageList MessageStore::withoutHiddenOf(const QString &chatId, const MessageList &list) const
{
    return withoutHidden(chatId, list, m_hidden);
}

void MessageStore::beginReaction(const QString &chatId, const QString &messageId)
{
    // A count, not a flag: with two requests open on one message, the first answer leaves 1 and
    // the shown reactions stay protected until the second.
    ++m_reacting[reactionKey(chatId, messageId)];
}

void MessageStore::endReaction(const QString &chatId, const QString &messageId)
{
    const QString key = reactionKey(chatId, messageId);
    if (--m_reacting[key] <= 0)
        m_reacting.remove(key);
}

bool MessageStore::reactionInFlight(const QString &chatId, const QString &messageId) const
{
    return !m_reacting.isEmpty() && m_reacting.contains(reactionKey(chatId, messageId));
}

// Replaces the hidden set with the stored one; nothing stored gives an empty set.
void MessageStore::restore()
{
    const QStringList stored = m_ctx.accountPrefs().getStringList(kHiddenKey).value_or(QStringList());
    m_hidden = QSet<QString>(stored.begin(), stored.end());
}

void MessageStore::clear()
{
    m_changed.clear();
    m_changedAll = true;
    m_msgs.clear();
    m_tails.clear();
    m_index.clear();
    // Only the set in memory is emptied. The stored value stays, and restore() reads it back.
    m_hidden.clear();
    m_reacting.clear();
    m_model.clear();
}

} // namespace state
