/*
 * Switches the open chat and controls the modal, the profile and the drawer above it. openChat()
 * is the common path: setActive() swaps drafts and the active chat, then the unread state is
 * settled, people are asked for and the history is loaded. Saved messages and a joined preview end
 * in that same path. Coroutines test a QPointer after waiting, and the profile requests also
 * compare m_generation, which clearSession() raises. State is changed before activeChanged or
 * overlaysChanged is sent, so listeners read the new values.
 */
#include "state/navigation/NavigationState.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/SearchState.h"
#include "state/composer/ComposerState.h"
#include "state/stores/ChatListSync.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "state/stores/OverlayState.h"
#include "util/Identity.h"

#include <QPointer>

namespace state {

NavigationState::NavigationState(StateContext &ctx, ChatStore &chats, HistoryState &history, ChatListState &chatList,
    ComposerState &composer, SearchState &search, OverlayState &overlays, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_history(history)
    , m_chatList(chatList)
    , m_composer(composer)
    , m_search(search)
    , m_overlays(overlays)
{
    // Registers this object for the Modal rank, the only one that overlayOpen() and closeOverlay()
    // respond to.
    overlays.addOverlay(Overlay::Modal, this);
    // Passes the change on through the store, whose signal others follow, such as the pinned bar
    // in SavedTagsState.
    connect(this, &NavigationState::activeChanged, &m_chats, &ChatStore::activeChanged);
    connect(&chatList, &ChatListState::openRequested, this, [this](const QString &id) { openChat(id); });
    connect(&chatList, &ChatListState::chatDropped, this, &NavigationState::closeModal);
    // The open profile's card when the chat list names that person otherwise: the list is newer than the card.
    // Asked once per name the list shows, so a list that keeps naming the person otherwise asks no more.
    connect(&chatList, &ChatListState::chatsMerged, this, [this, askedFor = QString()]() mutable {
        if (m_modal != QLatin1String("profile") || !m_profileUserId)
            return;
        const QString userId = *m_profileUserId;
        const auto card = m_chats.userCache().constFind(userId);
        if (card == m_chats.userCache().cend())
            return;
        for (const model::Chat &chat : m_chatList.chats()) {
            if (chat.group || chat.peerId != userId || chat.name.isEmpty())
                continue;
            // With "Anna" on the card and "Ann" in the list, one request goes out. If the card
            // still says "Anna" at the next merge, askedFor already holds "Ann" and no second
            // request follows.
            if (chat.name != card->name && chat.name != askedFor) {
                askedFor = chat.name;
                detach(fetchUser(userId));
            }
            return;
        }
    });
    // The active chat has left the list, so the empty id leaves no chat open; its unfinished text
    // is still stored by setActive().
    connect(&chatList, &ChatListState::activeChatRemoved, this, [this] {
        setActive(QString());
        m_ctx.setChatVisible(false);
    });
    connect(&history, &HistoryState::activeHistoryLoaded, &composer, &ComposerState::syncOpenedChatRead);
}

bool NavigationState::overlayOpen(Overlay rank) const
{
    return rank == Overlay::Modal && !m_modal.isEmpty();
}

void NavigationState::closeOverlay(Overlay rank)
{
    if (rank == Overlay::Modal)
        closeModal();
}

// Order matters here: the old chat's text is stored while it is still in the field, then the
// active chat changes, and only then is the new chat's draft put in.
void NavigationState::setActive(const QString &id)
{
    const QString old = m_chats.active();
    if (id == old)
        return;
    ComposerState *composer = &m_composer;
    // During an edit the field holds a sent message's text, which must not be stored as the old
    // chat's draft.
    if (!old.isEmpty() && !composer->editing()) {
        const QString text = composer->draftText();
        // Text of spaces only counts as no draft: the entry is removed and an empty text is
        // synced, so an earlier draft does not linger.
        const bool blank = text.trimmed().isEmpty();
        if (blank)
            composer->drafts().remove(old);
        else
            composer->drafts().insert(old, text);
        composer->flushDraftSync(old, blank ? QString() : text);
    }
    // Selected rows are positions in the old chat's list.
    if (m_overlays.selecting() || !m_overlays.selectedKeys().isEmpty())
        m_overlays.exitSelect();
    m_chats.setActive(id);
    // A chat without a stored draft gives an empty string, which clears the field of the old
    // chat's text.
    composer->setDraftText(composer->drafts().value(id));
    m_history.showActive();
    emit activeChanged();
}

void NavigationState::openChat(const QString &chatId, bool requestMobile)
{
    // Returns early when the chat is already open; everything below still runs, so opening it
    // again refreshes its read state and history.
    setActive(chatId);
    if (auto *notifier = m_ctx.notifier())
        notifier->cancel(chatId);
    if (requestMobile)
        requestMobileChat();
    // A draft chat lasts only while it is the open one.
    if (m_chats.draftChat() && m_chats.draftChat()->id != chatId)
        m_chats.clearDraftChat();
    // Draft and preview chats skip the unread, read-sync and member steps below, but their history
    // is still requested.
    const bool special = m_chats.isDraftChat(chatId) || (m_chats.previewChat() && m_chats.previewChat()->id == chatId);
    const model::Chat *listed = m_chatList.find(chatId);
    const model::Chat chat = listed ? *listed : activeChat();
    // Taken before the count is zeroed below: a chat opened with 12 unread keeps 12 here while the
    // list shows 0.
    m_unreadAtOpen = special ? 0 : int(chat.unread);
    if (!special) {
        if (chat.unread > 0)
            m_chatList.modify(chatId, [](model::Chat &c) { c.unread = 0; });
        HistoryState *history = &m_history;
        // Only history that is loaded and fresh can be marked read now. Otherwise
        // activeHistoryLoaded triggers the same sync once loading is done.
        if (history->isLoaded(chatId) && !history->isStale(chatId))
            m_composer.syncOpenedChatRead(chatId);
        if (auto *backend = m_ctx.backend())
            m_ctx.bg(QStringLiteral("markUnread"), backend->markUnread(chatId, false));
        const bool channel = chat.kind == QLatin1String("channel");
        const bool wantAdmin = m_chats.wantsAdminState(chat);
        // Members are asked for only while the store has no entry for the chat, so later openings
        // do not repeat the request.
        const bool wantMembers
            = (chat.group || channel || chat.kind == QLatin1String("group")) && !m_chats.members().contains(chatId);
        if (wantAdmin || wantMembers)
            emit peopleWanted(chatId, wantAdmin, wantMembers);
    }
    closeCtx();
    // The signal from setActive() came before m_unreadAtOpen and the list were updated, and did
    // not come at all for a chat already open.
    emit activeChanged();
    detach(m_history.ensureHistory(chatId));
}

QCoro::Task<> NavigationState::openSavedMessages()
{
    m_drawerOpen = false;
    ChatListState *list = &m_chatList;
    // A saved-messages chat already in the list is opened directly; the rest creates one.
    for (const auto &c : list->chats()) {
        if (list->isSaved(c.id)) {
            openChat(c.id);
            co_return;
        }
    }
    QPointer self(this);
    model::Chat record;
    ChatBackend *backend = m_ctx.backend();
    const QString me = m_ctx.myUserId();
    if (backend && m_ctx.signedIn()) {
        // A chat created with the user's own id as the peer serves as the saved-messages chat.
        const auto created = co_await backend->createChat(me);
        if (!self || !created.ok())
            co_return;
        record = asSaved(*created.value);
    } else {
        record = asSaved(model::Chat());
        // Without a backend or a signed-in user, the known id is reused if there is one, so that
        // the local record matches the same chat.
        record.id = list->savedChatId().isEmpty() ? QStringLiteral("saved_local") : list->savedChatId();
        record.peerId.clear();
    }
    // The list may have gained this chat during the wait, and a second insert would show it twice.
    if (!list->find(record.id)) {
        list->insertFront(record);
        m_ctx.bumpChats();
    }
    openChat(record.id);
}

void NavigationState::openProfile(const QString &name, const QString &userId)
{
    m_modal = QStringLiteral("profile");
    // Without an id there is no person to ask about: the modal opens, but no card is made and no
    // request is sent.
    m_profileUserId = userId.isEmpty() ? std::nullopt : std::optional<QString>(userId);
    m_drawerOpen = false;
    if (!userId.isEmpty()) {
        if (!name.isEmpty() && !m_chats.userCache().contains(userId)) {
            const util::Identity look = util::displayFor(name);
            model::UserResult card;
            card.id = userId;
            card.name = name;
            card.avatar = look.gradient;
            card.initials = look.initials;
            m_chats.userCache().insert(userId, card);
        }
        // Asked again at every opening: the person may have changed the profile since the last answer.
        detach(fetchUser(userId));
    }
    emit overlaysChanged();
}

QCoro::Task<> NavigationState::openLinkedProfile(QString userId)
{
    ChatBackend *backend = m_ctx.backend();
    // The wait serves only to find out whether an unknown person exists. The user's own id, a
    // cached one or an empty one needs no such check, and without a backend none is possible.
    if (userId.isEmpty() || userId == m_ctx.myUserId() || m_chats.userCache().contains(userId) || !backend) {
        openProfile(QString(), userId);
        co_return;
    }
    QPointer self(this);
    const quint64 generation = m_generation;
    const auto card = co_await backend->getUser(userId);
    if (!self || generation != m_generation)
        co_return;
    if (card.status == services::Status::NotFound) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Пользователь не найден")));
        co_return;
    }
    // Any other failure (the service away) cannot tell: the profile opens with what is known.
    if (card.ok())
        m_chats.userCache().insert(userId, *card.value);
    // After a failure the name is empty, so openProfile() makes no card from it.
    openProfile(card.ok() ? card.value->name : QString(), userId);
}

QCoro::Task<> NavigationState::fetchUser(QString userId)
{
    // Entered before the request. A failure takes the id out again, while a successful answer
    // leaves it in.
    m_userFetches.insert(userId);
    ChatBackend *backend = m_ctx.backend();
    if (!backend) {
        m_userFetches.remove(userId);
        co_return;
    }
    QPointer self(this);
    const quint64 generation = m_generation;
    const auto card = co_await backend->getUser(userId);
    // After a session change the set was already emptied by clearSession(), so there is nothing to
    // undo here.
    if (!self || generation != m_generation)
        co_return;
    if (!card.ok()) {
        m_userFetches.remove(userId);
        co_return;
    }
    // Cached before both signals, so their listeners find the new card.
    m_chats.userCache().insert(userId, *card.value);
    m_chats.peopleChanged();
    emit peopleChanged();
}

QCoro::Task<> NavigationState::joinPreview()
{
    // Refers to the store's own preview, so it is not read again after the wait, when the preview
    // may be another one.
    const std::optional<model::Chat> &preview = m_chats.previewChat();
    if (!preview || m_joining || preview->username.isEmpty())
        co_return;
    // Blocks a second join until the first is answered, and is signalled at once so the view can
    // show it.
    m_joining = true;
    emit overlaysChanged();
    QPointer self(this);
    std::optional<model::Chat> joined;
    if (ChatBackend *backend = m_ctx.backend()) {
        auto result = co_await backend->joinByInvite(preview->username);
        if (!self)
            co_return;
        if (result.ok())
            joined = std::move(*result.value);
    }
    m_joining = false;
    emit overlaysChanged();
    // A refusal and the lack of a backend both end here with the same toast, and the preview
    // stays.
    if (!joined) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось вступить")));
        co_return;
    }
    // Cleared before openChat(), which would otherwise take the joined chat for a preview and skip
    // its unread and member steps.
    m_chats.setPreviewChat(std::nullopt);
    m_history.forget(joined->id);
    openChat(joined->id);
    co_await m_chatList.refreshChats();
}

void NavigationState::openCompose()
{
    m_search.clearUserResults(); // the dialog shows its own user search
    m_modal = QStringLiteral("compose");
    m_drawerOpen = false;
    emit overlaysChanged();
}

void NavigationState::openNewGroup()
{
    // The modal is known by this word alone, and an empty one means that none is open.
    m_modal = QStringLiteral("group");
    m_drawerOpen = false;
    emit overlaysChanged();
}

void NavigationState::openNewChannel()
{
    m_modal = QStringLiteral("channel");
    m_drawerOpen = false;
    emit overlaysChanged();
}

void NavigationState::closeModal()
{
    // Silent when nothing is open, so callers may close without checking first.
    if (m_modal.isEmpty())
        return;
    m_modal.clear();
    m_profileUserId.reset();
    emit overlaysChanged();
}

bool NavigationState::modalShowsChat(const QString &chatId, const QString &peerId) const
{
    if (m_modal != QLatin1String("profile") || !m_profileUserId || chatId.isEmpty())
        return false;
    // Either match will do: the chat's peer is the profile's person, or the chat's id is the one
    // dmIdFor() derives from the two user ids. The second also works when the peer is not known.
    return (!peerId.isEmpty() && *m_profileUserId == peerId) || dmIdFor(m_ctx.myUserId(), *m_profileUserId) == chatId;
}

void NavigationState::openDrawer()
{
    if (m_drawerOpen)
        return;
    m_drawerOpen = true;
    emit overlaysChanged();
}

// Returns whether the drawer was open, so a caller can tell if the call closed anything. It
// signals in both cases, unlike openDrawer().
bool NavigationState::closeDrawer()
{
    const bool wasOpen = m_drawerOpen;
    m_drawerOpen = false;
    emit overlaysChanged();
    return wasOpen;
}

void NavigationState::closeCtx()
{
    m_overlays.closeCtx();
}

void NavigationState::showModal(const QString &kind)
{
    m_modal = kind;
    emit overlaysChanged();
}

void NavigationState::clearSession()
{
    // Profile requests still waiting see the new number and drop their answers, so no card from
    // the old session enters the cache.
    ++m_generation;
    m_joining = false;
    m_unreadAtOpen = 0;
    m_userFetches.clear();
    m_modal.clear();
    m_profileUserId.reset();
    m_drawerOpen = false;
    // The active chat is not changed here; the signal makes listeners read the state again after
    // the reset.
    emit activeChanged();
    emit overlaysChanged();
}

} // namespace state
