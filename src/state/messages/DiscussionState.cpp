/*
 * Links channel posts to the groups that hold their comments and opens those threads as ordinary
 * chats. Asking for a count starts a background lookup; its answer lands in hashes keyed by chat
 * and post, and `changed` tells readers to ask again. Opening reuses a stored answer or fetches
 * one, marks the thread root, switches to the group, then merges in the thread's messages. The
 * composer and the tags get each new root through setThreadRoot. Coroutines compare m_generation
 * after waiting and drop their result if clear() ran meanwhile.
 */
#include "state/messages/DiscussionState.h"

#include "state/Detach.h"
#include "state/GuildPorts.h"
#include "state/StateContext.h"
#include "state/composer/ComposerState.h"
#include "state/messages/SavedTagsState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/ChatStore.h"
#include "state/stores/MessageStore.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

namespace state {

Q_LOGGING_CATEGORY(lcDiscussion, "app.state.discussion")

DiscussionState::DiscussionState(StateContext &ctx, ChatStore &chats, MessageStore &msgs, NavigationState &nav,
    ComposerState &composer, SavedTagsState &tags, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_msgs(msgs)
    , m_nav(nav)
    , m_composer(composer)
    , m_tags(tags)
{
    // Any chat other than the thread's group ends the thread, so a message typed there never goes out as
    // a comment.
    connect(&m_chats, &ChatStore::activeChanged, this, [this] {
        if (!m_openThreadRootId.isEmpty() && m_chats.active() != m_threadGroupId) {
            setThreadRoot(QString(), QString());
            emit changed();
        }
    });
}

// The post needs an id because lookups and the hashes are keyed by it.
bool DiscussionState::commentsAvailable(const model::Chat &chat, const model::Message &message)
{
    return chat.kind == QLatin1String("channel") && !chat.linkedChatId.isEmpty() && message.id && !message.id->isEmpty()
        && !message.system;
}

// Answers at once and never waits for the lookup it may start. If the message carries 3 and the
// lookup finds 5, this call returns 3 and a call after `changed` returns 5.
int DiscussionState::countFor(const model::Chat &chat, const model::Message &message)
{
    if (!message.id || message.id->isEmpty())
        return 0;
    ensureResolved(chat, message);
    // Searched rather than read with a default, so a stored count of 0 still wins over the
    // message's own number.
    const auto it = m_counts.constFind(key(chat.id, *message.id));
    return it != m_counts.cend() ? *it : int(message.commentCount());
}

QStringList DiscussionState::recentAvatarsFor(const QString &chatId, const QString &postId) const
{
    return m_avatars.value(key(chatId, postId));
}

void DiscussionState::ensureResolved(const model::Chat &chat, const model::Message &message)
{
    if (!message.id || message.id->isEmpty() || !commentsAvailable(chat, message) || !m_backend)
        return;
    const QString k = key(chat.id, *message.id);
    // countFor comes through here on each call, so without this test repeated reads would send the
    // same request again and again.
    if (m_resolved.contains(k) || m_resolving.contains(k))
        return;
    // Marked before the coroutine starts: it runs at once up to its first wait, and could
    // otherwise finish before the mark was set and leave it behind.
    m_resolving.insert(k);
    detach(resolve(chat.id, *message.id), QStringLiteral("DiscussionState"));
}

QCoro::Task<> DiscussionState::resolve(QString chatId, QString postId)
{
    QPointer self(this);
    const quint64 generation = m_generation;
    const QString k = key(chatId, postId);
    GuildBackend *backend = m_backend;
    const auto found = co_await backend->getDiscussion(chatId, postId);
    // The mark is not removed here: clear() already emptied the set, and a newer lookup may hold
    // the same key.
    if (!self || generation != m_generation)
        co_return;
    // Removed on failure too, so the next countFor can try again.
    m_resolving.remove(k);
    if (found.ok() && *found.value && !(*found.value)->groupId.isEmpty()) {
        const services::DiscussionInfo &info = **found.value;
        m_resolved.insert(k, info);
        m_counts.insert(k, info.commentCount);
        m_avatars.insert(k, info.recentAvatars);
        emit changed();
    }
}

void DiscussionState::openFor(const QString &chatId, const QString &postId)
{
    if (chatId.isEmpty() || postId.isEmpty())
        return;
    m_lastOpened = chatId + QLatin1Char('/') + postId;
    emit openRequested(chatId, postId);
    detach(open(chatId, postId), QStringLiteral("DiscussionState"));
}

QCoro::Task<> DiscussionState::open(QString chatId, QString postId)
{
    if (!m_backend)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    emit changed();
    const QString k = key(chatId, postId);
    std::optional<services::DiscussionInfo> info;
    if (const auto it = m_resolved.constFind(k); it != m_resolved.cend()) {
        // Copied out of the hash because applyCountEnvelope can remove the entry while the thread
        // page is awaited.
        info = *it;
    } else {
        const auto found = co_await m_backend->getDiscussion(chatId, postId);
        if (!self || generation != m_generation)
            co_return;
        if (found.ok() && *found.value)
            info = **found.value;
    }
    // Without a group nothing has been switched yet, so the active chat and the current thread
    // stay as they were.
    if (!info || info->groupId.isEmpty()) {
        emit changed();
        co_return;
    }
    m_resolved.insert(k, *info);
    m_counts.insert(k, info->commentCount);
    m_avatars.insert(k, info->recentAvatars);
    m_returnChatId = chatId;
    // The thread root is set for the group before it opens, so opening it keeps the thread.
    m_threadGroupId = info->groupId;
    setThreadRoot(info->groupId, info->rootMessageId);
    m_nav.openChat(info->groupId);
    const QString groupId = info->groupId;
    const auto page = co_await m_backend->getThread(groupId, info->rootMessageId);
    if (!self || generation != m_generation)
        co_return;
    if (page.ok()) {
        // Merged without duplicates: a message already loaded (by history or an earlier opening) stays once.
        for (const model::Message &m : page.value->messages) {
            if (m.id && !m.id->isEmpty() && m_msgs.containsId(groupId, *m.id))
                continue;
            m_msgs.append(groupId, std::make_shared<model::Message>(m));
        }
        // New messages were appended at the end, so the list is put back in seq order: 7, 9 plus a
        // fetched 8 gives 7, 9, 8 and then 7, 8, 9. Equal seq values keep their order.
        if (const MessageList *list = m_msgs.list(groupId)) {
            MessageList sorted = *list;
            std::stable_sort(
                sorted.begin(), sorted.end(), [](const MessagePtr &a, const MessagePtr &b) { return a->seq < b->seq; });
            // The comparison is by pointer, and a list already in order is not replaced.
            if (sorted != *list)
                m_msgs.setList(groupId, std::move(sorted));
        }
        m_ctx.bumpMsgs();
    }
    emit changed();
}

void DiscussionState::close()
{
    const std::optional<QString> back = std::exchange(m_returnChatId, std::nullopt);
    // Cleared before the channel opens, so the activeChanged handler finds no thread to end.
    setThreadRoot(QString(), QString());
    if (back && !back->isEmpty())
        m_nav.openChat(*back);
    emit changed();
}

void DiscussionState::applyCountEnvelope(const QString &chatId, const QString &postId, int count)
{
    const QString k = key(chatId, postId);
    m_counts.insert(k, count);
    // Only the lookup answer is dropped. The pushed count shows meanwhile, and the next countFor
    // looks the post up again, which also renews the avatars.
    m_resolved.remove(k);
    if (const MessagePtr m = m_msgs.findById(chatId, postId)) {
        m->setCommentCount(count);
        m_msgs.refresh(chatId, m.get());
    }
    emit changed();
}

// An empty root ends the thread and empties the group with it. Callers emit `changed` themselves.
void DiscussionState::setThreadRoot(const QString &groupId, const QString &rootId)
{
    m_openThreadRootId = rootId;
    m_threadGroupId = rootId.isEmpty() ? QString() : groupId;
    m_composer.setOpenThreadRootId(rootId);
    m_tags.setThreadRootId(rootId);
}

void DiscussionState::clear()
{
    ++m_generation;
    m_resolved.clear();
    m_counts.clear();
    m_avatars.clear();
    m_resolving.clear();
    setThreadRoot(QString(), QString());
}

} // namespace state
