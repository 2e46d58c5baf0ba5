/*
 * Holds the chat list together with the state around it: which chat is active, a draft and a
 * preview chat kept outside the list, and cached pins, users and admin states. The active chat is
 * stored only as an id and resolved on each request, from the outside records first, then the
 * list, then a record built from the id. Edits to listed chats go through the model so that its
 * view hears them.
 */
#include "state/stores/ChatStore.h"

#include "state/StateContext.h"
#include "state/stores/ChatListSync.h"

namespace state {

ChatStore::ChatStore(StateContext &ctx, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
{ }

bool ChatStore::modify(const QString &id, const std::function<void(model::Chat &)> &change)
{
    return m_model.modifyChat(id, change);
}

// True only when a stored pin was removed, that is when its message is among `messageIds`.
bool ChatStore::dropPinOf(const QString &chatId, const QSet<QString> &messageIds)
{
    const auto it = m_pinnedByChat.find(chatId);
    if (it == m_pinnedByChat.end() || it->msgId.isEmpty() || !messageIds.contains(it->msgId))
        return false;
    m_pinnedByChat.erase(it);
    return true;
}

void ChatStore::setActive(const QString &id)
{
    if (id == m_active)
        return;
    m_active = id;
    // A preview lasts only while its own chat is active; the draft chat is left in place.
    if (m_previewChat && m_previewChat->id != id)
        m_previewChat.reset();
}

// The draft and preview records come before the list, so they win when a listed chat has the same
// id. An id that nothing resolves gives a default record.
model::Chat ChatStore::activeChat() const
{
    if (m_draftChat && m_draftChat->id == m_active)
        return *m_draftChat;
    if (m_previewChat && m_previewChat->id == m_active)
        return *m_previewChat;
    if (const model::Chat *c = find(m_active))
        return *c;
    if (auto dm = syntheticDm(m_active))
        return *dm;
    if (auto ch = channel(m_active))
        return *ch;
    return model::Chat();
}

// A chat that only syntheticDm can supply does not count here, although activeChat returns a
// record for it.
bool ChatStore::hasActiveChat() const
{
    if (m_active.isEmpty())
        return false;
    return find(m_active) || (m_draftChat && m_draftChat->id == m_active)
        || (m_previewChat && m_previewChat->id == m_active) || channel(m_active).has_value();
}

bool ChatStore::isViewingChat(const QString &chatId) const
{
    return !chatId.isEmpty() && chatId == m_active && m_ctx.appForeground() && m_ctx.chatVisible();
}

std::optional<model::Chat> ChatStore::syntheticDm(const QString &id) const
{
    if (!id.startsWith(QLatin1String("dm_")))
        return std::nullopt;
    // With own id "u1", "dm_u1_u7" leaves "u1_u7" and the peer "u7"; "dm_u0_u1" matches at the end
    // and gives "u0".
    const QString rest = id.mid(3);
    const QString me = m_ctx.myUserId();
    QString peer;
    if (!me.isEmpty()) {
        if (rest.startsWith(me + QLatin1Char('_')))
            peer = rest.mid(me.size() + 1);
        else if (rest.endsWith(QLatin1Char('_') + me))
            peer = rest.left(rest.size() - me.size() - 1);
    }
    // When the own id is unknown or not at either end, each cached user is tried by rebuilding the
    // pair's id.
    if (peer.isEmpty()) {
        for (auto it = m_userCache.cbegin(); it != m_userCache.cend(); ++it) {
            if (dmIdFor(me, it.key()) == id) {
                peer = it.key();
                break;
            }
        }
    }
    if (peer.isEmpty())
        return std::nullopt;
    model::Chat c;
    c.id = id;
    c.peerId = peer;
    // Without a cached card the record still carries its id and peer, with the other fields at
    // their defaults.
    if (const auto card = m_userCache.constFind(peer); card != m_userCache.cend()) {
        c.name = card->name;
        c.av = card->avatar;
        c.txt = card->initials;
        c.avatarUrl = card->avatarUrl;
        c.verified = card->verified;
        c.emojiStatus = card->emojiStatus;
    }
    return c;
}

// Uses the same precedence as activeChat, draft before preview, and changes at most one of them;
// the listed record is not touched.
void ChatStore::modifyActiveRecord(const QString &chatId, const std::function<void(model::Chat &)> &change)
{
    if (m_draftChat && m_draftChat->id == chatId)
        change(*m_draftChat);
    else if (m_previewChat && m_previewChat->id == chatId)
        change(*m_previewChat);
}

bool ChatStore::wantsAdminState(const model::Chat &chat) const
{
    if (!chat.guildId.isEmpty() || !(chat.group || chat.kind == QLatin1String("channel")))
        return false;
    const auto admin = m_adminStates.constFind(chat.id);
    // A group or channel outside a guild qualifies while no state is cached, or while the cached
    // one has a nonzero myRestrictedUntil.
    return admin == m_adminStates.cend() || admin->myRestrictedUntil != 0;
}

void ChatStore::clear()
{
    m_model.clear();
    m_savedChatId.clear();
    m_pinnedByChat.clear();
    m_active.clear();
    m_draftChat.reset();
    m_previewChat.reset();
    m_userCache.clear();
    m_adminStates.clear();
    m_members.clear();
}

} // namespace state
