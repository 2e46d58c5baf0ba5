/*
 * Switches the open chat and carries out what follows from it: the draft swap, the reset of the
 * unread count, and the fetches of admin state and members. openChat is the main path; it calls
 * setActive, looks up the record in the chat list or through activeChat, and ends by starting the
 * history load. fetchUser, fetchAdminState and fetchMembers suspend on the backend, so they hold a
 * QPointer to this object and a copy of m_generation and drop a result that comes back after
 * destruction or clearSession.
 */
#include "state/NavigationState.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/ChatListState.h"
#include "state/ComposerState.h"
#include "state/HistoryState.h"
#include "util/Identity.h"

#include <QPointer>

namespace state {

NavigationState::NavigationState(AppState &app)
    : QObject(&app)
    , m_app(app)
{ }

void NavigationState::setActive(const QString &id)
{
    if (id == m_active)
        return;
    ComposerState *composer = m_app.composer();
    // Text typed while editing a message is not taken as the old chat's draft.
    if (!m_active.isEmpty() && !composer->editing()) {
        const QString text = composer->draftText();
        // Whitespace alone counts as no draft: the entry is removed and an empty string is pushed,
        // while " hi " is kept with its spaces.
        const bool blank = text.trimmed().isEmpty();
        if (blank)
            composer->drafts().remove(m_active);
        else
            composer->drafts().insert(m_active, text);
        composer->flushDraftSync(m_active, blank ? QString() : text);
    }
    // The old id is the key for the draft saved above, so it is replaced only now; the calls below
    // already work on the new chat.
    m_active = id;
    if (m_previewChat && m_previewChat->id != id)
        m_previewChat.reset();
    // A chat without a stored draft yields an empty string here, which clears the previous chat's
    // text from the input.
    composer->setDraftText(composer->drafts().value(id));
    m_app.history()->showActive();
    emit activeChanged();
}

void NavigationState::openChat(const QString &chatId, bool requestMobile)
{
    // Runs first so that activeChat() below resolves to chatId and a preview of another chat is
    // already gone.
    setActive(chatId);
    if (auto *notifier = m_app.notifier())
        notifier->cancel(chatId);
    if (requestMobile)
        ++m_mobileChatRequests;
    if (m_draftChat && m_draftChat->id != chatId)
        m_draftChat.reset();
    // Draft and preview chats skip the read bookkeeping and the fetches, and their unread count at
    // opening is 0.
    const bool special = (m_draftChat && m_draftChat->id == chatId) || (m_previewChat && m_previewChat->id == chatId);
    const model::Chat *listed = m_app.chatList()->find(chatId);
    // This is a copy, so it keeps the count from before modify() resets the listed record: with 5
    // unread, m_unreadAtOpen becomes 5 while the list shows 0.
    const model::Chat chat = listed ? *listed : activeChat();
    m_unreadAtOpen = special ? 0 : int(chat.unread);
    if (!special) {
        if (chat.unread > 0)
            m_app.chatList()->modify(chatId, [](model::Chat &c) { c.unread = 0; });
        HistoryState *history = m_app.history();
        if (history->isLoaded(chatId) && !history->isStale(chatId))
            m_app.composer()->syncOpenedChatRead(chatId);
        if (auto *backend = m_app.backend())
            m_app.bg(QStringLiteral("markUnread"), backend->markUnread(chatId, false));
        const bool channel = chat.kind == QLatin1String("channel");
        // Only a successful fetch adds an entry to m_adminStates, so a failed one is tried again
        // at the next opening. Chats with a guildId are left out here but not in the member fetch
        // below.
        if (chat.guildId.isEmpty() && (chat.group || channel) && !m_adminStates.contains(chatId))
            detach(fetchAdminState(chatId));
        if ((chat.group || channel || chat.kind == QLatin1String("group")) && !m_members.contains(chatId))
            detach(fetchMembers(chatId));
    }
    closeCtx();
    // setActive emitted this before m_unreadAtOpen was set, and emits nothing when the chat was
    // already active, so bindings on unreadAtOpen need this second signal.
    emit activeChanged();
    m_app.notify();
    detach(m_app.history()->ensureHistory(chatId));
}

// The draft and preview records win over the chat list, and a record built from a dm_ id comes
// last. An id that matches nothing gives a default Chat, not an error.
model::Chat NavigationState::activeChat() const
{
    if (m_draftChat && m_draftChat->id == m_active)
        return *m_draftChat;
    if (m_previewChat && m_previewChat->id == m_active)
        return *m_previewChat;
    if (const model::Chat *c = m_app.chatList()->find(m_active))
        return *c;
    if (auto dm = syntheticDm(m_active))
        return *dm;
    return model::Chat();
}

// Stricter than activeChat(): a record that exists only through syntheticDm does not count, so
// activeName can be filled while this returns false.
bool NavigationState::hasActiveChat() const
{
    if (m_active.isEmpty())
        return false;
    return m_app.chatList()->find(m_active) || (m_draftChat && m_draftChat->id == m_active)
        || (m_previewChat && m_previewChat->id == m_active);
}

std::optional<model::Chat> NavigationState::syntheticDm(const QString &id) const
{
    if (!id.startsWith(QLatin1String("dm_")))
        return std::nullopt;
    const QString rest = id.mid(3);
    const QString me = m_app.myUserId();
    QString peer;
    // The own id may stand on either side. With me = "u1", "dm_u1_u2" leaves "u1_u2" and gives
    // "u2", and "dm_u0_u1" gives "u0".
    if (!me.isEmpty()) {
        if (rest.startsWith(me + QLatin1Char('_')))
            peer = rest.mid(me.size() + 1);
        else if (rest.endsWith(QLatin1Char('_') + me))
            peer = rest.left(rest.size() - me.size() - 1);
    }
    // When the id cannot be split that way, each cached user is tried by building the DM id for
    // the pair and comparing it with the wanted one.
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
    // Without a cached card the record has only its ids, so its name stays empty.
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

bool NavigationState::isViewingChat(const QString &chatId) const
{
    return !chatId.isEmpty() && chatId == m_active && m_app.appForeground() && m_app.chatVisible();
}

// Emits nothing, so the caller announces the change. If both records have the id, only the draft
// is changed.
void NavigationState::modifyActiveRecord(const QString &chatId, const std::function<void(model::Chat &)> &change)
{
    if (m_draftChat && m_draftChat->id == chatId)
        change(*m_draftChat);
    else if (m_previewChat && m_previewChat->id == chatId)
        change(*m_previewChat);
}

// Opens the saved chat from the list if there is one, else creates a chat with the user's own id,
// or builds a local record when there is no backend or no sign-in. A failed creation ends without
// opening anything.
QCoro::Task<> NavigationState::openSavedMessages()
{
    m_drawerOpen = false;
    ChatListState *list = m_app.chatList();
    for (const auto &c : list->chats()) {
        if (list->isSaved(c.id)) {
            openChat(c.id);
            co_return;
        }
    }
    QPointer self(this);
    model::Chat record;
    ChatBackend *backend = m_app.backend();
    const QString me = m_app.myUserId();
    if (backend && m_app.signedIn()) {
        const auto created = co_await backend->createChat(me);
        if (!self || !created.ok())
            co_return;
        record = asSaved(*created.value);
    } else {
        record = asSaved(model::Chat());
        record.id = list->savedChatId().isEmpty() ? QStringLiteral("saved_local") : list->savedChatId();
        record.peerId.clear();
    }
    // The created chat can already be in the list, so this check keeps a second row from being
    // added.
    if (!list->find(record.id)) {
        list->insertFront(record);
        m_app.bumpChats();
    }
    openChat(record.id);
    m_app.notify();
}

void NavigationState::openProfile(const QString &name, const QString &userId)
{
    m_modal = QStringLiteral("profile");
    m_profileUserId = userId.isEmpty() ? std::nullopt : std::optional<QString>(userId);
    m_drawerOpen = false;
    if (!userId.isEmpty()) {
        // A card made from the name alone fills the profile until fetchUser replaces it; a card
        // already in the cache is left as it is.
        if (!name.isEmpty() && !m_userCache.contains(userId)) {
            const util::Identity look = util::displayFor(name);
            model::UserResult card;
            card.id = userId;
            card.name = name;
            card.avatar = look.gradient;
            card.initials = look.initials;
            m_userCache.insert(userId, card);
        }
        if (!m_userFetches.contains(userId))
            detach(fetchUser(userId));
    }
    emit overlaysChanged();
    m_app.notify();
}

QCoro::Task<> NavigationState::fetchUser(QString userId)
{
    // The id stays in the set while the request runs and after it succeeds, so openProfile does
    // not ask twice in a session. A failure removes it, which allows another try.
    m_userFetches.insert(userId);
    ChatBackend *backend = m_app.backend();
    if (!backend) {
        m_userFetches.remove(userId);
        co_return;
    }
    QPointer self(this);
    const quint64 generation = m_generation;
    const auto card = co_await backend->getUser(userId);
    // After clearSession the set belongs to the new session, so an old request must not remove an
    // id from it.
    if (!self || generation != m_generation)
        co_return;
    if (!card.ok()) {
        m_userFetches.remove(userId);
        co_return;
    }
    m_userCache.insert(userId, *card.value);
    m_app.notify();
}

QCoro::Task<> NavigationState::joinPreview()
{
    // m_joining keeps a second call from sending another join while the first is waiting.
    if (!m_previewChat || m_joining || m_previewChat->username.isEmpty())
        co_return;
    m_joining = true;
    emit overlaysChanged();
    m_app.notify();
    QPointer self(this);
    std::optional<model::Chat> joined;
    if (ChatBackend *backend = m_app.backend()) {
        auto result = co_await backend->joinByInvite(m_previewChat->username);
        if (!self)
            co_return;
        if (result.ok())
            joined = std::move(*result.value);
    }
    m_joining = false;
    emit overlaysChanged();
    if (!joined) {
        m_app.showToast(l10n::tr(QStringLiteral("Не удалось вступить")));
        m_app.notify();
        co_return;
    }
    // With the preview still set, openChat would take a joined chat of the same id as special and
    // skip its read bookkeeping and member fetch.
    m_previewChat.reset();
    m_app.history()->forget(joined->id);
    openChat(joined->id);
    co_await m_app.chatList()->refreshChats();
}

QCoro::Task<> NavigationState::fetchAdminState(QString chatId)
{
    ChatBackend *backend = m_app.backend();
    if (!backend)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    const auto state = co_await backend->fetchAdminState(chatId);
    if (!self || generation != m_generation || !state.ok())
        co_return;
    m_adminStates.insert(chatId, *state.value);
    m_app.notify();
}

QCoro::Task<> NavigationState::fetchMembers(QString chatId)
{
    ChatBackend *backend = m_app.backend();
    if (!backend)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    const auto members = co_await backend->fetchMembers(chatId);
    if (!self || generation != m_generation || !members.ok())
        co_return;
    m_members.insert(chatId, *members.value);
    emit membersChanged(chatId);
    m_app.notify();
}

void NavigationState::openCompose()
{
    m_app.search()->clearUserResults(); // the dialog shows its own user search
    m_modal = QStringLiteral("compose");
    m_drawerOpen = false;
    emit overlaysChanged();
    m_app.notify();
}

void NavigationState::openNewGroup()
{
    m_modal = QStringLiteral("group");
    m_drawerOpen = false;
    emit overlaysChanged();
    m_app.notify();
}

void NavigationState::openNewChannel()
{
    m_modal = QStringLiteral("channel");
    m_drawerOpen = false;
    emit overlaysChanged();
    m_app.notify();
}

void NavigationState::closeModal()
{
    // Unlike the open methods, this one does not call m_app.notify(); the Modal slot in
    // OverlayState does so after calling it.
    if (m_modal.isEmpty())
        return;
    m_modal.clear();
    m_profileUserId.reset();
    emit overlaysChanged();
}

void NavigationState::openDrawer()
{
    if (m_drawerOpen)
        return;
    m_drawerOpen = true;
    emit overlaysChanged();
    m_app.notify();
}

void NavigationState::closeDrawer()
{
    m_drawerOpen = false;
    emit overlaysChanged();
    m_app.notify();
}

void NavigationState::closeCtx()
{
    m_app.overlays()->closeCtx();
}

void NavigationState::showModal(const QString &kind)
{
    m_modal = kind;
    emit overlaysChanged();
    m_app.notify();
}

void NavigationState::clearSession()
{
    // Raising the generation makes fetches still in flight drop their results. m_active is cleared
    // directly, because setActive would save and push the old chat's draft.
    ++m_generation;
    m_active.clear();
    m_draftChat.reset();
    m_previewChat.reset();
    m_joining = false;
    m_unreadAtOpen = 0;
    m_userCache.clear();
    m_userFetches.clear();
    m_adminStates.clear();
    m_members.clear();
    m_modal.clear();
    m_profileUserId.reset();
    m_drawerOpen = false;
    emit activeChanged();
    emit overlaysChanged();
}

} // namespace state
