/*
 * Turns the sidebar text into four result lists and keeps the recent picks. setChatSearch matches
 * the loaded chats and messages itself, then arms a timer whose runServerSearch starts the user
 * and group searches and merges the service's messages with the local ones. The coroutines write
 * to members of this object, so after a wait they first check that it still exists and that
 * m_generation is unchanged. One signal, sent by raise, covers all the lists, and pushRecent and
 * removeRecent store the picks before raising it.
 */
#include "state/chatlist/SearchState.h"

#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/RecentSearchStore.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "util/SearchMatch.h"
#include "util/TextFold.h"

#include <QPointer>

#include <algorithm>

namespace state {

namespace {
// Lets the loop in suggestedChats run zero times while no shown order is set.
const std::vector<model::Chat> kNoChats;
} // namespace

namespace {

// Counts characters rather than UTF-16 units: an emoji outside the basic plane followed by one
// letter has size() 3 but counts as 2 here, so it stays below the three needed for a user search.
qsizetype codePoints(const QString &text)
{
    return qsizetype(text.toUcs4().size());
}

} // namespace

SearchState::SearchState(
    StateContext &ctx, ChatStore &chats, HistoryState &history, ChatListState &chatList, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_history(history)
    , m_chatList(chatList)
{ }

void SearchState::raise()
{
    // Raised before the signal, so a slot that reads searchVersion already sees the new number.
    ++m_version;
    emit searchChanged();
}

void SearchState::clearUserResults()
{
    m_userResults.clear();
    raise();
}

QList<model::Chat> SearchState::matchChats(const QString &query) const
{
    QList<model::Chat> out;
    const QString q = util::normaliseQuery(query);
    if (q.isEmpty())
        return out;
    const auto &users = m_chats.userCache();
    for (const model::Chat &chat : m_chatList.chats()) {
        if (util::foldCase(chat.name).contains(q)) {
            out.append(chat);
            continue;
        }
        // A chat whose own name does not match can still be found by the name or id of its peer,
        // if that user is cached.
        const auto user = users.constFind(chat.peerId);
        if (user != users.cend() && (util::foldCase(user->name).contains(q) || util::foldCase(user->id).contains(q)))
            out.append(chat);
    }
    return out;
}

QList<model::MessageHit> SearchState::matchLocalMessages(const QString &query) const
{
    QList<model::MessageHit> hits;
    const QString q = util::normaliseQuery(query);
    if (q.size() < util::kMinLocalQuery)
        return hits;
    const HistoryState *history = &m_history;
    QStringList order;
    QSet<QString> seen;
    for (const auto &c : m_chatList.chats()) {
        if (history->list(c.id)) {
            order << c.id;
            seen.insert(c.id);
        }
    }
    // Loaded histories of chats outside the list come last, sorted by id so that their order does
    // not depend on how chatIds returns them.
    QStringList rest = history->chatIds();
    rest.sort();
    for (const QString &id : rest) {
        if (!seen.contains(id))
            order << id;
    }
    for (const QString &chatId : order) {
        const MessageList *list = history->list(chatId);
        for (auto it = list->rbegin(); it != list->rend(); ++it) {
            const model::Message &m = **it;
            if (!m.text || m.text->isEmpty() || !util::foldCase(*m.text).contains(q))
                continue;
            hits.append(model::MessageHit{chatId, m});
            // The cap counts hits of all chats together, so the first chats in the order can use
            // it up.
            if (hits.size() >= util::kMaxLocalHits)
                return hits;
        }
    }
    return hits;
}

void SearchState::setChatSearch(const QString &text)
{
    m_query = text;
    raise();
    const QString q = text.trimmed();
    if (q.isEmpty()) {
        m_chatHits.clear();
        m_messageHits.clear();
        m_userResults.clear();
        m_groupResults.clear();
        m_timer.cancel();
        raise();
        return;
    }
    m_chatHits = matchChats(q);
    m_messageHits = matchLocalMessages(q);
    // Groups are asked for at once, without the pause, when at least two characters follow the
    // leading @ signs: "@a" leaves "a" and does not qualify here.
    if (publicTagQuery(q).size() > 1)
        detach(searchGroups(q));
    m_timer.cancel();
    // Each new text cancels the timer before, so the service is asked only after kDebounceMs
    // without a change; q is captured as it was when the timer was set.
    m_timer = m_ctx.clock().after(kDebounceMs, this, [this, q] { detach(runServerSearch(q)); });
}

QCoro::Task<> SearchState::runServerSearch(QString q)
{
    ChatBackend *backend = m_ctx.backend();
    if (!backend || q.isEmpty())
        co_return;
    if (codePoints(q) < 3) {
        m_userResults.clear();
        raise();
    } else {
        detach(searchUsers(q));
    }
    detach(searchGroups(q));
    QPointer self(this);
    // Taken before the wait and compared after it: a different number means clearSession ran
    // meanwhile. The check of self must come first, since the other tests read members.
    const quint64 generation = m_generation;
    const auto found = co_await backend->searchMessages(q);
    if (!self || generation != m_generation || m_query.trimmed() != q || !found.ok())
        co_return;
    // The service's hits first, then the local hits of other messages.
    QList<model::MessageHit> merged(found.value->begin(), found.value->end());
    QSet<QString> serverIds;
    for (const auto &h : merged) {
        if (h.message.id && !h.message.id->isEmpty())
            serverIds.insert(*h.message.id);
    }
    // Matched again after the wait, so messages loaded meanwhile count. With service hits m1 and
    // m2 and local hits m2, m3 and one without an id, the result is m1, m2, m3 and the one without
    // an id, which cannot be compared and is kept.
    for (const auto &h : matchLocalMessages(q)) {
        if (!h.message.id || h.message.id->isEmpty() || !serverIds.contains(*h.message.id))
            merged.append(h);
    }
    m_messageHits = std::move(merged);
    raise();
}

QCoro::Task<> SearchState::searchGroups(QString text)
{
    const QString tag = publicTagQuery(text);
    ChatBackend *backend = m_ctx.backend();
    if (!backend || tag.size() < 2) {
        m_groupResults.clear();
    } else {
        QPointer self(this);
        const quint64 generation = m_generation;
        const auto found = co_await backend->searchGroups(tag);
        // A newer search text owns the results.
        if (!self || generation != m_generation || m_query.trimmed() != text.trimmed())
            co_return;
        // A failed request empties the list, so groups found for an earlier text do not stay under
        // the new one.
        m_groupResults = found.ok() ? *found.value : std::vector<model::GroupResult>();
    }
    raise();
}

QCoro::Task<> SearchState::searchUsers(QString text)
{
    ChatBackend *backend = m_ctx.backend();
    const QString q = text.trimmed();
    if (!backend || codePoints(q) <= 2) {
        m_userResults.clear();
    } else {
        m_usersLoading = true;
        raise();
        QPointer self(this);
        const quint64 generation = m_generation;
        const auto found = co_await backend->searchUsers(q);
        // Returning without resetting m_usersLoading is right here: clearSession already did so
        // when it changed the generation.
        if (!self || generation != m_generation)
            co_return;
        // No staleness check here: the answer shows until the next search replaces it.
        m_userResults = found.ok() ? *found.value : std::vector<model::UserResult>();
        m_usersLoading = false;
    }
    raise();
}

QString SearchState::publicTagQuery(const QString &text)
{
    QString t = text.trimmed();
    // Trimming inside the loop also removes signs split by spaces: "@ @qt" becomes "@qt", then
    // "qt".
    while (t.startsWith(QLatin1Char('@')))
        t = t.mid(1).trimmed();
    return t;
}

void SearchState::pushRecent(const QString &chatId)
{
    // Removed before it is put in front, so a chat picked again moves up instead of appearing
    // twice. A thirteenth id pushes out the oldest, though that chat's record stays in
    // m_recentChats.
    m_recentIds.removeAll(chatId);
    m_recentIds.prepend(chatId);
    while (m_recentIds.size() > kMaxRecent)
        m_recentIds.removeLast();
    // A chat of the list, else a guild channel, else the join preview.
    const model::Chat *listed = m_chatList.find(chatId);
    const auto &preview = m_chats.previewChat();
    if (listed)
        m_recentChats.insert(chatId, *listed);
    else if (const std::optional<model::Chat> channel = m_chats.channel(chatId))
        m_recentChats.insert(chatId, *channel);
    else if (preview && preview->id == chatId)
        m_recentChats.insert(chatId, *preview);
    persistRecents();
    raise();
}

void SearchState::removeRecent(const QString &chatId)
{
    m_recentIds.removeAll(chatId);
    m_recentChats.remove(chatId);
    persistRecents();
    raise();
}

void SearchState::persistRecents()
{
    RecentSearchStore::save(m_ctx.accountPrefs(), m_recentIds);
    // Records of the recent ids first, in recent order; older records after them.
    std::vector<model::Chat> records;
    for (const QString &id : m_recentIds) {
        if (const auto it = m_recentChats.constFind(id); it != m_recentChats.cend())
            records.push_back(*it);
    }
    QStringList others = m_recentChats.keys();
    // QHash returns its keys in no fixed order; sorting gives the same sequence for the same
    // records.
    others.sort();
    for (const QString &id : others) {
        if (!m_recentIds.contains(id))
            records.push_back(m_recentChats.value(id));
    }
    RecentSearchStore::saveChats(m_ctx.accountPrefs(), records);
}

std::vector<model::Chat> SearchState::recentChats() const
{
    std::vector<model::Chat> out;
    for (const QString &id : m_recentIds) {
        // The listed chat wins over the stored record because it is the current one. An id known
        // to neither is left out, so the result can be shorter than m_recentIds.
        if (const model::Chat *c = m_chatList.find(id))
            out.push_back(*c);
        else if (const auto it = m_recentChats.constFind(id); it != m_recentChats.cend())
            out.push_back(*it);
    }
    return out;
}

std::vector<model::Chat> SearchState::suggestedChats()
{
    std::vector<model::Chat> out;
    for (const auto &c : m_order ? m_order->visibleChats() : kNoChats) {
        // Skipped chats do not count towards kMaxSuggested; the loop goes on down the shown order
        // until enough others are found.
        if (m_recentIds.contains(c.id) || m_chatList.isSaved(c.id))
            continue;
        out.push_back(c);
        if (int(out.size()) >= kMaxSuggested)
            break;
    }
    return out;
}

void SearchState::restore()
{
    m_recentIds = RecentSearchStore::load(m_ctx.accountPrefs());
    m_recentChats.clear();
    for (const auto &c : RecentSearchStore::loadChats(m_ctx.accountPrefs()))
        m_recentChats.insert(c.id, c);
    raise();
}

void SearchState::clearSession()
{
    // Makes searches still waiting for the service drop their answers; otherwise results asked for
    // in the ended session would fill the lists cleared below.
    ++m_generation;
    m_timer.cancel();
    m_query.clear();
    m_usersLoading = false;
    m_chatHits.clear();
    m_messageHits.clear();
    m_userResults.clear();
    m_groupResults.clear();
    m_recentIds.clear();
    m_recentChats.clear();
    raise();
}

} // namespace state
