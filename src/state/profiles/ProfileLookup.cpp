/*
 * Resolves a handle, search hit, group result or forwarded origin to a chat or a profile and hands
 * it to NavigationState. Lookups by handle try what is known locally first (the own account, the
 * user cache, the listed chats) and ask the backend after that. Chats missing from the chat list
 * are built here as a draft (people) or a preview (public groups). Coroutines remember the session
 * generation before they wait, and clearSession raises it, so an answer arriving after sign-out
 * opens no profile. Found users go into the navigation's user cache, which later lookups read.
 */
#include "state/profiles/ProfileLookup.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/SearchState.h"
#include "state/messages/JumpState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/ChatListSync.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "util/Handles.h"
#include "util/Identity.h"

#include <QPointer>

namespace state {

namespace {

// Handles compare trimmed, without leading "@" (full-width too) and lower-cased.
QString bareLower(const QString &text)
{
    return util::bareHandle(text).toLower();
}

// Expects a handle already passed through bareLower. An empty handle counts too, which ends the
// lookup before a search with empty text is sent.
bool isEveryone(const QString &bare)
{
    return bare.isEmpty() || bare == QLatin1String("everyone") || bare == QLatin1String("here");
}

// The saved-messages chat is excluded although it is no group, so a forwarded origin pointing at
// it opens the chat and not a profile.
bool isOneToOne(const model::Chat &c, const ChatListState *list)
{
    return !c.group && c.kind != QLatin1String("channel") && c.kind != QLatin1String("group") && !list->isSaved(c.id);
}

} // namespace

ProfileLookup::ProfileLookup(StateContext &ctx, ChatStore &chats, HistoryState &history, ChatListState &chatList,
    SearchState &search, JumpState &jumps, NavigationState &nav, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_history(history)
    , m_chatList(chatList)
    , m_search(search)
    , m_jumps(jumps)
    , m_nav(nav)
{ }

void ProfileLookup::openChatFromSearch(const QString &chatId)
{
    m_search.pushRecent(chatId);
    m_nav.openChat(chatId);
    m_search.setChatSearch(QString());
}

void ProfileLookup::openChatAtMessage(const QString &chatId, const QString &messageId)
{
    m_search.pushRecent(chatId);
    // An empty message id is passed on as no target, so a target set by an earlier pick is not
    // reused for this chat. The target is set before openChat so that it is in place when the chat
    // opens.
    m_jumps.setJumpTarget(messageId.isEmpty() ? std::nullopt : std::optional<QString>(messageId));
    m_nav.openChat(chatId);
    m_search.setChatSearch(QString());
}

// A group already in the list opens as a normal chat, with or without a public tag. An unlisted
// one needs a tag to be previewed; without it a toast is the whole result.
void ProfileLookup::openGroupResult(const model::GroupResult &result)
{
    NavigationState *nav = &m_nav;
    m_search.setChatSearch(QString());
    if (m_chatList.find(result.id)) {
        m_search.pushRecent(result.id);
        nav->openChat(result.id);
        return;
    }
    if (result.username.isEmpty()) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Нет публичного тега")));
        return;
    }
    model::Chat c;
    c.id = result.id;
    c.name = result.name;
    c.av = result.av;
    c.txt = result.txt;
    c.avatarUrl = result.avatarUrl;
    c.group = true;
    c.kind = result.channel ? QStringLiteral("channel") : QStringLiteral("group");
    c.username = result.username;
    c.memberCount = result.members;
    // An existing list is kept, so previewing the same group again does not wipe messages already
    // loaded.
    if (!m_history.list(c.id))
        m_history.setList(c.id, {});
    nav->setActive(c.id);
    nav->clearDraftChat();
    nav->setPreviewChat(c);
    nav->requestMobileChat();
    // Emitted by hand after the active id, the cleared draft and the preview are all set, so
    // listeners read one consistent state.
    emit nav->activeChanged();
    detach(m_history.ensureHistory(c.id));
}

// The chat id is derived from both user ids, so it is known before any chat exists. If the list
// has that chat it opens normally; otherwise a draft chat under the same id becomes active.
void ProfileLookup::openDmWithUser(const model::UserResult &user)
{
    NavigationState *nav = &m_nav;
    const QString id = dmIdFor(m_ctx.myUserId(), user.id);
    // Inserting replaces an older entry for this id, so the cache holds the data of the latest
    // pick.
    nav->userCache().insert(user.id, user);
    nav->requestMobileChat();
    if (m_chatList.find(id)) {
        m_search.setChatSearch(QString());
        m_search.pushRecent(id);
        nav->openChat(id);
        return;
    }
    if (!m_history.list(id))
        m_history.setList(id, {});
    nav->setActive(id);
    model::Chat c;
    c.id = id;
    c.name = user.name;
    c.av = user.avatar;
    c.txt = user.initials;
    c.avatarUrl = user.avatarUrl;
    c.peerId = user.id;
    c.verified = user.verified;
    c.emojiStatus = user.emojiStatus;
    nav->setDraftChat(c);
    m_search.setChatSearch(QString());
    emit nav->activeChanged();
}

bool ProfileLookup::isDraftActive() const
{
    const auto &draft = m_nav.draftChat();
    // A draft can exist while another chat is active, so both ids have to match.
    return draft && draft->id == m_nav.active();
}

// The handle passed in must already be in bareLower form; only the user's own names are normalised
// here.
bool ProfileLookup::userHasHandle(const model::UserResult &user, const QString &bare)
{
    if (bareLower(user.username) == bare)
        return true;
    for (const QString &u : user.usernames) {
        if (bareLower(u) == bare)
            return true;
    }
    return false;
}

bool ProfileLookup::isOwnHandle(const QString &bare) const
{
    AccountInfo *account = m_ctx.account();
    // Signed out, no handle counts as own, even if the account object still holds names.
    if (!account || !m_ctx.signedIn())
        return false;
    if (bareLower(account->username()) == bare)
        return true;
    for (const QString &u : account->usernames()) {
        if (bareLower(u) == bare)
            return true;
    }
    return false;
}

// Scans the whole cache, because it is keyed by user id and not by handle. The pointer refers into
// the cache and must be used before the cache is changed, so callers must not hold it across a
// co_await.
const model::UserResult *ProfileLookup::cachedUserByHandle(const QString &bare) const
{
    const auto &cache = m_nav.userCache();
    for (auto it = cache.cbegin(); it != cache.cend(); ++it) {
        if (userHasHandle(*it, bare))
            return &*it;
    }
    return nullptr;
}

QCoro::Task<std::optional<model::UserResult>> ProfileLookup::findUserOnServer(QString bare)
{
    ChatBackend *backend = m_ctx.backend();
    if (!backend)
        co_return std::nullopt;
    // A failed search counts as no match: the caller goes on to its next step.
    const auto found = co_await backend->searchUsers(bare);
    if (!found.ok())
        co_return std::nullopt;
    // The service's matches are checked again for an exact handle: a search for "ann" that returns
    // "anna" gives no user.
    for (const auto &u : *found.value) {
        if (userHasHandle(u, bare))
            co_return u;
    }
    co_return std::nullopt;
}

// Tries in turn the own account, cached users, listed groups and channels, users on the service
// and groups on the service. The first match wins, so a user takes precedence over a group found
// on the service; a toast is shown when nothing fits.
QCoro::Task<> ProfileLookup::openProfileByHandle(QString handle)
{
    const QString h = bareLower(handle);
    if (isEveryone(h))
        co_return;
    NavigationState *nav = &m_nav;
    if (isOwnHandle(h)) {
        nav->openProfile(QString(), QString());
        co_return;
    }
    if (const model::UserResult *u = cachedUserByHandle(h)) {
        nav->openProfile(u->name, u->id);
        co_return;
    }
    for (const auto &c : m_chatList.chats()) {
        if ((c.group || c.kind == QLatin1String("group") || c.kind == QLatin1String("channel")) && !c.username.isEmpty()
            && bareLower(c.username) == h) {
            nav->requestMobileChat();
            nav->openChat(c.id);
            co_return;
        }
    }
    QPointer self(this);
    // Taken before the first wait. Both the object and the session can go while the search runs,
    // so the pair is checked after each co_await before any member is touched.
    const quint64 generation = m_generation;
    const auto user = co_await findUserOnServer(h);
    if (!self || generation != m_generation)
        co_return;
    if (user) {
        // Cached before opening, so the next lookup of this handle is answered without a request.
        m_nav.userCache().insert(user->id, *user);
        m_nav.openProfile(user->name, user->id);
        co_return;
    }
    if (ChatBackend *backend = m_ctx.backend()) {
        const auto groups = co_await backend->searchGroups(h);
        if (!self || generation != m_generation)
            co_return;
        if (groups.ok()) {
            for (const auto &g : *groups.value) {
                QString tag = g.username;
                if (tag.startsWith(QLatin1Char('@')))
                    tag.remove(0, 1);
                if (tag.toLower() == h) {
                    openGroupResult(g);
                    co_return;
                }
            }
        }
    }
    m_ctx.showToast(l10n::tr(QStringLiteral("Не найдено")));
}

// Covers people only and shows no toast; the bool lets the caller choose its own fallback.
QCoro::Task<bool> ProfileLookup::tryOpenUserProfile(QString handle)
{
    const QString h = bareLower(handle);
    if (isEveryone(h))
        co_return false;
    if (isOwnHandle(h)) {
        m_nav.openProfile(QString(), QString());
        co_return true;
    }
    if (const model::UserResult *u = cachedUserByHandle(h)) {
        m_nav.openProfile(u->name, u->id);
        co_return true;
    }
    QPointer self(this);
    const quint64 generation = m_generation;
    const auto user = co_await findUserOnServer(h);
    if (!self || generation != m_generation || !user)
        co_return false;
    m_nav.userCache().insert(user->id, *user);
    m_nav.openProfile(user->name, user->id);
    co_return true;
}

QCoro::Task<> ProfileLookup::openJoinPreview(QString codeOrTag)
{
    QPointer self(this);
    const bool opened = co_await tryOpenUserProfile(codeOrTag);
    if (!self || opened)
        co_return;
    m_joinPreviewTag = codeOrTag;
    m_nav.showModal(QStringLiteral("joinPreview"));
    emit lookupChanged();
}

void ProfileLookup::openForwardedOrigin(const QString &originId, const QString &originName)
{
    if (originId.isEmpty())
        return;
    const ChatListState *list = &m_chatList;
    NavigationState *nav = &m_nav;
    QString id = originId;
    // The origin may be a one-to-one chat's id; it is swapped for the peer's user id, since a
    // person's profile is what should open.
    if (const model::Chat *c = list->find(originId); c && isOneToOne(*c, list) && !c->peerId.isEmpty())
        id = c->peerId;
    const QString me = m_ctx.myUserId();
    // An origin that carries the own id but somebody else's name is matched by name. With own name
    // "Boris" and origin name "Anna", a one-to-one chat called "Anna" opens her profile instead of
    // the own one.
    if (m_ctx.signedIn() && id == me && !originName.isEmpty() && originName != m_ctx.myName()) {
        for (const auto &c : list->chats()) {
            if (isOneToOne(c, list) && !c.peerId.isEmpty() && c.name == originName) {
                nav->openProfile(originName, c.peerId);
                return;
            }
        }
    }
    const model::Chat *chat = list->find(id);
    if (!chat) {
        nav->openProfile(originName, id);
        return;
    }
    if (isOneToOne(*chat, list) && !chat->peerId.isEmpty()) {
        nav->openProfile(originName.isEmpty() ? chat->name : originName, chat->peerId);
        return;
    }
    // Left for groups, channels, the saved chat and one-to-one chats without a peer id: these open
    // as chats.
    nav->closeModal();
    nav->openChat(id);
}

// Answers at once from the cache, or with an empty string while a fetch is started. A cached user
// without a photo is fetched as well, and userRequested keeps repeated calls from starting another
// request.
QString ProfileLookup::avatarUrlFor(const QString &userId)
{
    if (userId.isEmpty())
        return {};
    const auto &cache = m_nav.userCache();
    if (const auto it = cache.constFind(userId); it != cache.cend() && !it->avatarUrl.isEmpty())
        return it->avatarUrl;
    if (!m_nav.userRequested(userId))
        detach(m_nav.fetchUser(userId));
    return {};
}

// Unlike avatarUrlFor, a cached user is enough here even when it has no photo address.
void ProfileLookup::ensureUser(const QString &userId)
{
    if (userId.isEmpty() || m_nav.userCache().contains(userId) || m_nav.userRequested(userId))
        return;
    detach(m_nav.fetchUser(userId));
}

void ProfileLookup::requestMobileServersTab()
{
    // A counter and not a flag, so asking twice in a row still changes the property.
    ++m_serversTabSeq;
    emit lookupChanged();
}

void ProfileLookup::openChatPreview(const QString &chatId)
{
    const MessageList *list = m_history.list(chatId);
    if (!list || list->empty())
        detach(m_history.ensureHistory(chatId));
}

bool ProfileLookup::viewingOwnProfile() const
{
    // No profile user id means the own profile, also when signed out.
    const auto &id = m_nav.profileUserId();
    if (!id)
        return true;
    if (!m_ctx.signedIn())
        return false;
    return *id == m_ctx.myUserId();
}

MessageList ProfileLookup::profileMsgs() const
{
    const auto &id = m_nav.profileUserId();
    const QString chatId = id ? dmIdFor(m_ctx.myUserId(), *id) : m_chatList.savedChatId();
    const MessageList *list = m_history.list(chatId);
    return list ? *list : MessageList();
}

void ProfileLookup::setProfileTab(const QString &tab)
{
    m_profileTab = tab;
    emit lookupChanged();
}

bool ProfileLookup::isGroup() const
{
    return m_nav.activeChat().group;
}

void ProfileLookup::clearSession()
{
    // Raised so that lookups still waiting on the service see a different generation and stop.
    ++m_generation;
    m_profileTab = QStringLiteral("media");
    m_joinPreviewTag.clear();
    emit lookupChanged();
}

} // namespace state
