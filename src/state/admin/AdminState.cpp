/*
 * Carries out group and channel administration against the backend and keeps what its pages show.
 * A typical write checks its input and the backend, awaits the call, then reloads the affected
 * data, and its result tells whether the service took the write, not whether the reload worked.
 * Admin states and member lists go into the shared chat store, while invite links, recent actions
 * and the page routing live here and are announced through one signal. Since the object or the
 * session can end during an await, the code holds a weak pointer across awaits and the fetches
 * also compare a session counter. The backend must be set before writes can succeed.
 */
#include "state/admin/AdminState.h"

#include "l10n/L10n.h"
#include "services/FailureStyle.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/StatePorts.h"
#include "state/chatlist/ChatListState.h"
#include "state/composer/PostingRights.h"
#include "state/messages/MessageActions.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QVariantMap>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcAppState)

namespace state {

namespace {

constexpr qint64 kRightDeleteOthers = 2;
// The same bit as the inviting row in rightsRows, for groups and channels alike; the two have to
// change together.
constexpr qint64 kRightInvite = 16;

} // namespace

// The arguments are kept as references, so those objects must outlive this one. The backend is not
// among them: it is null until setBackend is called.
AdminState::AdminState(StateContext &ctx, ChatStore &chats, HistoryState &history, ChatListState &chatList,
    NavigationState &nav, PostingRights &posting, MessageActions &actions, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_history(history)
    , m_chatList(chatList)
    , m_nav(nav)
    , m_posting(posting)
    , m_actions(actions)
{
    // Opening a chat (and some live events) ask for its admin state and member list; they load here.
    connect(&nav, &NavigationState::peopleWanted, this, [this](const QString &chatId, bool adminState, bool members) {
        // Both flags may be set at once; the two loads then run independently and may finish in
        // either order. A slot cannot await, hence detach.
        if (adminState)
            detach(fetchAdminState(chatId));
        if (members)
            detach(fetchMembers(chatId));
    });
}

// Returns a copy, which stays valid when the store changes. An unknown id gives a default record
// with just the id filled in, so callers need no null test.
model::Chat AdminState::chatOf(const QString &chatId) const
{
    if (const model::Chat *chat = m_chats.find(chatId))
        return *chat;
    model::Chat none;
    none.id = chatId;
    return none;
}

// Without a server client a write is a failure the user sees, never a silent success.
bool AdminState::refusedWithoutBackend(const char *label)
{
    // True tells the caller to stop. It has to be asked before m_backend is dereferenced, since
    // building the argument for mutate already calls through that pointer.
    if (m_backend)
        return false;
    qCWarning(lcAppState).noquote().nospace() << "[AppState] " << label << " failed: no server client";
    m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось сохранить")));
    return true;
}

// The ids come by value here and in the other coroutines: the frame keeps its own copies, whereas
// a reference could dangle once the caller has gone on.
QCoro::Task<> AdminState::refreshChatInfo(QString chatId)
{
    // A QPointer turns null when the object is destroyed. After a co_await, members may be touched
    // only once this has been tested.
    QPointer self(this);
    co_await fetchAdminState(chatId);
    if (!self)
        co_return;
    // The view is read after the first await, so a page switched in the meantime gets its own
    // list. The store keeps one member list per chat, and loading "all" while the banned page is
    // open would replace the rows it shows.
    const QString filter = m_chatInfoView == QLatin1String("banned") ? QStringLiteral("banned")
        : m_chatInfoView == QLatin1String("admins")                  ? QStringLiteral("admins")
                                                                     : QStringLiteral("all");
    co_await fetchMembers(chatId, filter);
}

// An empty selection ends quietly with false, before the backend is asked and with no message.
QCoro::Task<bool> AdminState::addMembersToChat(QString chatId, QStringList userIds)
{
    if (userIds.isEmpty())
        co_return false;
    if (refusedWithoutBackend("addMembers"))
        co_return false;
    QPointer self(this);
    // The order of the two tests matters: the await runs first, so self is looked at after the
    // suspension. If the object died meanwhile the result is false, even when the service took the
    // write.
    if (!co_await m_ctx.mutate(QStringLiteral("addMembers"), m_backend->addMembers(chatId, userIds)) || !self)
        co_return false;
    co_await refreshChatInfo(chatId);
    // The reload has no say in this result, and no member is touched after it, so self needs no
    // second test.
    co_return true;
}

// Grants and removals go through one backend call, setMemberRole, whose boolean after the user id
// tells them apart. The rights mask is passed on unchanged, without a check against the rows the
// caller may see.
QCoro::Task<bool> AdminState::promoteAdmin(QString chatId, QString userId, qint64 rights, QString title, bool anonymous)
{
    if (userId.isEmpty())
        co_return false;
    if (refusedWithoutBackend("setMemberRole"))
        co_return false;
    QPointer self(this);
    if (!co_await m_ctx.mutate(
            QStringLiteral("setMemberRole"), m_backend->setMemberRole(chatId, userId, true, rights, title, anonymous))
        || !self)
        co_return false;
    co_await refreshChatInfo(chatId);
    co_return true;
}

// The counterpart of promoteAdmin: the flag is false, and rights, title and anonymity are sent as
// 0, empty and false.
QCoro::Task<bool> AdminState::demoteAdmin(QString chatId, QString userId)
{
    if (userId.isEmpty())
        co_return false;
    if (refusedWithoutBackend("setMemberRole"))
        co_return false;
    QPointer self(this);
    if (!co_await m_ctx.mutate(
            QStringLiteral("setMemberRole"), m_backend->setMemberRole(chatId, userId, false, 0, QString(), false))
        || !self)
        co_return false;
    co_await refreshChatInfo(chatId);
    co_return true;
}

// Reloads by way of refreshChatInfo, so the member list that comes back is the one for the open
// view.
QCoro::Task<bool> AdminState::banMember(QString chatId, QString userId)
{
    if (userId.isEmpty())
        co_return false;
    if (refusedWithoutBackend("banMember"))
        co_return false;
    QPointer self(this);
    if (!co_await m_ctx.mutate(QStringLiteral("banMember"), m_backend->banMember(chatId, userId)) || !self)
        co_return false;
    co_await refreshChatInfo(chatId);
    co_return true;
}

QCoro::Task<bool> AdminState::unbanMember(QString chatId, QString userId)
{
    if (userId.isEmpty())
        co_return false;
    if (refusedWithoutBackend("unbanMember"))
        co_return false;
    QPointer self(this);
    if (!co_await m_ctx.mutate(QStringLiteral("unbanMember"), m_backend->unbanMember(chatId, userId)) || !self)
        co_return false;
    // Asks for the banned list by name instead of going by the open view, because that is the list
    // an unban changes. The admin state is not reloaded.
    co_await fetchMembers(chatId, QStringLiteral("banned"));
    co_return true;
}

// The until value is a Unix time in ms, with 0 for no end, as durationUntilForIndex produces it.
// The closing false marks this as setting a restriction; liftRestriction sends true.
QCoro::Task<bool> AdminState::restrictMember(QString chatId, QString userId, qint64 permissions, qint64 until)
{
    if (userId.isEmpty())
        co_return false;
    if (refusedWithoutBackend("restrictMember"))
        co_return false;
    QPointer self(this);
    if (!co_await m_ctx.mutate(
            QStringLiteral("restrictMember"), m_backend->restrictMember(chatId, userId, permissions, until, false))
        || !self)
        co_return false;
    co_await refreshChatInfo(chatId);
    co_return true;
}

// Permissions and end are both 0 here, which on their own would read as an endless restriction
// with an empty mask; the final true is what makes the call a lift.
QCoro::Task<bool> AdminState::liftRestriction(QString chatId, QString userId)
{
    if (userId.isEmpty())
        co_return false;
    if (refusedWithoutBackend("restrictMember"))
        co_return false;
    QPointer self(this);
    if (!co_await m_ctx.mutate(QStringLiteral("restrictMember"), m_backend->restrictMember(chatId, userId, 0, 0, true))
        || !self)
        co_return false;
    co_await refreshChatInfo(chatId);
    co_return true;
}

// A mask of 0 is a valid value and is sent like the others. Only the admin state is reloaded,
// since it holds the default mask that startingPermissions reads.
QCoro::Task<bool> AdminState::setDefaultPerms(QString chatId, qint64 permissions)
{
    if (refusedWithoutBackend("setDefaultPermissions"))
        co_return false;
    QPointer self(this);
    if (!co_await m_ctx.mutate(
            QStringLiteral("setDefaultPermissions"), m_backend->setDefaultPermissions(chatId, permissions))
        || !self)
        co_return false;
    co_await fetchAdminState(chatId);
    co_return true;
}

QCoro::Task<bool> AdminState::transferOwnership(QString chatId, QString userId)
{
    if (userId.isEmpty())
        co_return false;
    if (refusedWithoutBackend("transferOwnership"))
        co_return false;
    QPointer self(this);
    if (!co_await m_ctx.mutate(QStringLiteral("transferOwnership"), m_backend->transferOwnership(chatId, userId))
        || !self)
        co_return false;
    // Both loads matter here: the user's own role is read from the admin state, and the members'
    // roles from the list.
    co_await refreshChatInfo(chatId);
    co_return true;
}

QCoro::Task<bool> AdminState::setChatSettings(QString chatId, AdminChatSettings settings)
{
    if (refusedWithoutBackend("setChatSettings"))
        co_return false;
    QPointer self(this);
    if (!co_await m_ctx.mutate(QStringLiteral("setChatSettings"), m_backend->setChatSettings(chatId, settings))
        || !self)
        co_return false;
    // Must finish before the merge below, because it stores the fetched state under the same key
    // and would overwrite the merged one.
    co_await fetchAdminState(chatId);
    // Still true: the service has taken the settings, and just the local update is lost with the
    // object.
    if (!self)
        co_return true;
    // The four settings just sent win over the fetched ones; role and rights stay as fetched.
    model::ChatAdminState merged = m_chats.adminStates().value(chatId);
    // Nothing is cached when the fetch failed and no earlier one succeeded; value() then gives a
    // default state. "none" matches what myRole answers for an unknown chat.
    if (merged.myRole.isEmpty())
        merged.myRole = QStringLiteral("none");
    // If 30 seconds was sent and the fetch still brought 0, the page keeps showing 30.
    merged.slowmodeSeconds = settings.slowmodeSeconds;
    merged.autodeleteDays = settings.autodeleteDays;
    merged.historyVisible = settings.historyVisible;
    merged.membersHidden = settings.membersHidden;
    m_chats.adminStates().insert(chatId, merged);
    // Signing and calls belong to the chat record, not to the admin state, so they are written
    // separately.
    m_chats.modify(chatId, [&](model::Chat &chat) {
        chat = chat.copyWith({.signMessages = settings.signMessages, .callsDisabled = settings.callsDisabled});
    });
    // Navigation is given the same change for its active record, so that an open chat agrees with
    // the list.
    m_nav.modifyActiveRecord(chatId, [&](model::Chat &chat) {
        chat = chat.copyWith({.signMessages = settings.signMessages, .callsDisabled = settings.callsDisabled});
    });
    // Announced after all three places are updated, so that listeners do not read a half-applied
    // change.
    m_ctx.bumpChats();
    m_chats.peopleChanged();
    emit changed();
    co_return true;
}

// Works in two steps: the bytes are uploaded first, then the path that comes back is set as the
// chat's avatar. A failure in the second step leaves the avatar unchanged.
QCoro::Task<bool> AdminState::setChatAvatarPhoto(QString chatId, QByteArray bytes, QString extension)
{
    m_ctx.showToast(l10n::tr(QStringLiteral("Загрузка…")));
    if (!m_backend) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось загрузить")));
        co_return false;
    }
    QPointer guard(this);
    const auto path = co_await m_backend->uploadBytes(std::move(bytes), std::move(extension));
    if (!guard)
        co_return false;
    // A successful answer with an empty path counts as a failed upload too, as there would be
    // nothing to set.
    if (!path.ok() || path.value->isEmpty()) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось загрузить")));
        co_return false;
    }
    // Asked again because setBackend may have put a null pointer in place while the upload was
    // running.
    if (refusedWithoutBackend("setChatAvatar"))
        co_return false;
    QPointer self(this);
    if (!co_await m_ctx.mutate(QStringLiteral("setChatAvatar"), m_backend->setChatAvatar(chatId, *path.value)) || !self)
        co_return false;
    // No record is patched here; the new photo reaches the chats through this reload, so the
    // success message waits for it.
    co_await m_chatList.refreshChats();
    if (!self)
        co_return true;
    emit changed();
    m_ctx.showToast(l10n::tr(QStringLiteral("Фото обновлено")));
    co_return true;
}

QCoro::Task<bool> AdminState::revokeInviteLink(QString chatId, QString token)
{
    if (refusedWithoutBackend("revokeInviteLink"))
        co_return false;
    QPointer self(this);
    if (!co_await m_ctx.mutate(QStringLiteral("revokeInviteLink"), m_backend->revokeInviteLink(chatId, token)) || !self)
        co_return false;
    // The list is fetched anew instead of marking the link locally, so its state and count are the
    // service's.
    co_await fetchInviteLinks(chatId);
    co_return true;
}

// Name and description are treated differently: a blank name is filled in from the stored record,
// while an empty description is sent as it is.
QCoro::Task<bool> AdminState::saveChatInfo(QString chatId, QString name, QString description)
{
    // An empty name keeps the old one: the service never takes a chat without a name.
    if (name.trimmed().isEmpty())
        name = chatOf(chatId).name;
    if (refusedWithoutBackend("setChatInfo"))
        co_return false;
    QPointer self(this);
    if (!co_await m_ctx.mutate(QStringLiteral("setChatInfo"), m_backend->setChatInfo(chatId, name, description))
        || !self)
        co_return false;
    // Shown at once; the reload brings what the service stored.
    if (m_chats.modify(chatId, [&](model::Chat &c) { c = c.copyWith({.name = name, .description = description}); }))
        m_ctx.bumpChats();
    co_await m_chatList.refreshChats();
    co_return true;
}

QString AdminState::normalisedTag(const QString &typed)
{
    // Trimming comes first so that an "@" behind spaces is recognised: " @News " becomes "news".
    // One sign is dropped, so "@@a" keeps its second.
    QString tag = typed.trimmed();
    if (tag.startsWith(u'@'))
        tag.remove(0, 1);
    return tag.toLower();
}

// Answers with a word for the caller to show beside the field, and so shows no toast of its own
// and goes around mutate and refusedWithoutBackend.
QCoro::Task<QString> AdminState::setChatTag(QString chatId, QString tag)
{
    // Normalised before sending, so the service and the local record below get the same form.
    tag = normalisedTag(tag);
    if (!m_backend) {
        qCWarning(lcAppState).noquote().nospace() << "[AppState] setChatUsername failed: no server client";
        co_return QStringLiteral("error");
    }
    QPointer self(this);
    const services::VoidResult result = co_await m_backend->setChatUsername(chatId, tag);
    if (!self)
        co_return QStringLiteral("error");
    services::logFailure("setChatUsername", result);
    // No word means the tag was saved; just then is the local record changed.
    if (auto word = services::failureWord("setChatUsername", result))
        co_return *word;
    if (m_chats.modify(chatId, [&](model::Chat &c) { c = c.copyWith({.username = tag}); }))
        m_ctx.bumpChats();
    co_await m_chatList.refreshChats();
    co_return QString();
}

// Calls the backend directly instead of through mutate, because its messages speak of the
// discussion and also confirm success.
QCoro::Task<bool> AdminState::setDiscussionGroup(QString channelId, QString groupId)
{
    if (!m_backend) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось изменить обсуждение")));
        co_return false;
    }
    QPointer self(this);
    const services::VoidResult result = co_await m_backend->setDiscussionGroup(channelId, groupId);
    if (!self)
        co_return false;
    if (!result.ok()) {
        // Line breaks in the service's message become spaces, which keeps the log entry on one
        // line.
        qCWarning(lcAppState).noquote().nospace()
            << "[AppState] setDiscussionGroup failed: " << QString(result.message).replace(u'\n', u' ');
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось изменить обсуждение")));
        co_return false;
    }
    m_ctx.showToast(l10n::tr(
        groupId.isEmpty() ? QStringLiteral("Обсуждение отключено") : QStringLiteral("Группа обсуждений подключена")));
    co_await m_chatList.refreshChats();
    co_return true;
}

QCoro::Task<> AdminState::fetchAdminState(QString chatId)
{
    if (!m_backend)
        co_return;
    QPointer self(this);
    // Remembered before the await and compared after it. If it was 3 and clearSession made it 4
    // meanwhile, the answer belongs to the old session and must not enter the cache.
    const quint64 generation = m_generation;
    const auto got = co_await m_backend->adminState(chatId);
    // A failed read leaves the cached state as it was and announces nothing, so a page keeps its
    // last good values.
    if (!self || generation != m_generation || !got.ok())
        co_return;
    m_chats.adminStates().insert(chatId, *got.value);
    m_chats.peopleChanged();
    emit m_nav.peopleChanged();
    emit changed();
}

QCoro::Task<> AdminState::fetchMembers(QString chatId, QString filter)
{
    if (!m_backend)
        co_return;
    QPointer self(this);
    const quint64 generation = m_generation;
    const auto got = co_await m_backend->members(chatId, filter);
    if (!self || generation != m_generation || !got.ok())
        co_return;
    // The key is the chat alone, not the filter: each answer replaces the chat's previous list,
    // and of two overlapping loads the later answer stays.
    m_chats.members().insert(chatId, *got.value);
    m_chats.peopleChanged();
    emit m_nav.peopleChanged();
    emit changed();
}

// Unlike the two loads above, a failure or a missing backend empties the list, and the chat id
// still moves on. Otherwise the page could keep links that belong to another chat.
QCoro::Task<> AdminState::fetchInviteLinks(QString chatId)
{
    QList<model::InviteLink> links;
    if (m_backend) {
        QPointer self(this);
        const quint64 generation = m_generation;
        auto got = co_await m_backend->inviteLinks(chatId);
        // An answer that arrives for a past session leaves the list and its chat id untouched.
        if (!self || generation != m_generation)
            co_return;
        if (got.ok())
            links = std::move(*got.value);
    }
    // Turns the received order around, so the link the service sent last is shown first.
    std::reverse(links.begin(), links.end());
    // List and chat id change together with no await in between, so a reader comparing
    // inviteLinksChatId never sees a mismatched pair.
    m_inviteLinks = std::move(links);
    m_inviteLinksChatId = chatId;
    emit changed();
}

// Expiry and limit are passed on unchecked; inviteCard shows an expiry of 0 as no end and a limit
// below 1 as no limit.
QCoro::Task<bool> AdminState::createInviteLink(QString chatId, qint64 expiresAt, int usageLimit)
{
    if (!m_backend) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось создать ссылку")));
        co_return false;
    }
    QPointer self(this);
    const auto made = co_await m_backend->createInviteLink(chatId, expiresAt, usageLimit);
    if (!self)
        co_return false;
    if (!made.ok()) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось создать ссылку")));
        co_return false;
    }
    // The new link is not added by hand: the reload brings it in, in the same order as the others.
    co_await fetchInviteLinks(chatId);
    co_return true;
}

// Follows fetchInviteLinks, including the emptied list on failure, but keeps the entries in the
// order received.
QCoro::Task<> AdminState::fetchRecentActions(QString chatId)
{
    QList<model::AdminActionEntry> entries;
    if (m_backend) {
        QPointer self(this);
        const quint64 generation = m_generation;
        auto got = co_await m_backend->recentActions(chatId);
        if (!self || generation != m_generation)
            co_return;
        if (got.ok())
            entries = std::move(*got.value);
    }
    m_recentActions = std::move(entries);
    m_recentActionsChatId = chatId;
    emit changed();
}

QCoro::Task<std::vector<model::UserResult>> AdminState::findUsers(QString query)
{
    query = query.trimmed();
    // The search goes through the context's general backend, not m_backend, so it can work while
    // no admin backend is set.
    ChatBackend *backend = m_ctx.backend();
    // Counted in code points, so an emoji made of a surrogate pair is one, and counted before the
    // "@" is dropped: "ab" is turned away, "@ab" is searched as "ab".
    if (!backend || query.toUcs4().size() < 3)
        co_return {};
    if (query.startsWith(u'@'))
        query.remove(0, 1);
    QPointer self(this);
    auto found = co_await backend->searchUsers(query);
    if (!self || !found.ok())
        co_return {};
    co_return std::move(*found.value);
}

QCoro::Task<std::optional<model::InvitePreview>> AdminState::previewInvite(QString code)
{
    if (!m_backend || code.trimmed().isEmpty())
        co_return std::nullopt;
    QPointer self(this);
    auto got = co_await m_backend->previewInvite(code.trimmed());
    if (!self || !got.ok())
        co_return std::nullopt;
    co_return std::move(*got.value);
}

// The flag is set before the await and is what holds off a second press. Progress is announced at
// both ends through changed().
QCoro::Task<bool> AdminState::joinByInvite(QString code)
{
    if (m_joining)
        co_return false;
    std::optional<model::Chat> joined;
    if (m_backend) {
        QPointer self(this);
        m_joining = true;
        emit changed();
        auto got = co_await m_backend->joinByInvite(code);
        if (!self)
            co_return false;
        // Lowered before the answer is examined, so that a failed join can be tried again.
        m_joining = false;
        emit changed();
        if (got.ok())
            joined = std::move(*got.value);
    }
    // A missing backend and a refused code both arrive here and show the same message.
    if (!joined) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Ссылка недействительна")));
        co_return false;
    }
    QPointer self(this);
    // The list is reloaded before the chat is opened, so that the joined chat can be in the store
    // by then.
    co_await m_chatList.refreshChats();
    if (!self)
        co_return true;
    m_nav.openChat(joined->id);
    co_return true;
}

QCoro::Task<bool> AdminState::createGroupChat(QString name, QString description, QStringList memberIds, QString kind)
{
    if (!m_backend)
        co_return false;
    QPointer self(this);
    auto made = co_await m_backend->createGroup(name, description, memberIds, kind);
    if (!self)
        co_return false;
    if (!made.ok()) {
        // The service's own text is shown when it refused the request and gave a reason; other
        // failures get the general message.
        m_ctx.showToast(made.status == services::Status::Refused && !made.message.isEmpty()
                ? made.message
                : l10n::tr(QStringLiteral("Не удалось создать")));
        co_return false;
    }
    model::Chat chat = std::move(*made.value);
    // Fills in a count the service left out: the creator plus the distinct others. With the ids a,
    // me, a, b the others are a and b, which makes 3.
    if (chat.memberCount < 1) {
        const QString me = m_ctx.myUserId();
        QStringList others;
        for (const QString &id : memberIds) {
            if (id != me && !others.contains(id))
                others.append(id);
        }
        chat.memberCount = 1 + others.size();
    }
    m_chats.insertFront(chat);
    // An existing list is left alone, as setting an empty one would drop messages already stored
    // for this chat.
    if (!m_history.list(chat.id))
        m_history.setList(chat.id, {});
    m_ctx.bumpChats();
    m_ctx.bumpMsgs();
    // Comes after the chat and its history are in the stores, so whatever reacts to the new active
    // chat finds both.
    m_nav.setActive(chat.id);
    emit changed();
    co_return true;
}

// Clears the local messages first, so the screen reacts at once, and asks the service afterwards.
// Without a backend, or when the call fails, the lower part loads the messages again.
QCoro::Task<bool> AdminState::clearHistory(QString chatId)
{
    m_history.setList(chatId, {});
    m_chatList.recomputePreview(chatId);
    m_ctx.bumpMsgs();
    m_nav.closeCtx();
    bool took = false;
    QPointer self(this);
    if (!m_backend) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Не удалось сохранить")));
    } else {
        took = co_await m_ctx.mutate(QStringLiteral("clearHistory"), m_backend->clearHistory(chatId));
        if (!self)
            co_return took;
    }
    // After a success the local list is already empty, so just the message is left to show.
    if (took) {
        m_ctx.showToast(l10n::tr(QStringLiteral("История очищена")));
        co_return true;
    }
    // The history was not cleared at the service: show it again.
    m_history.forget(chatId);
    co_await m_history.ensureHistory(chatId);
    // The preview is computed from the stored messages and has to wait for them; computed earlier,
    // it would still reflect the emptied list.
    if (self)
        m_chatList.recomputePreview(chatId);
    co_return false;
}

void AdminState::openChatInfo(const QString &chatId)
{
    // Chat, view and member are set before the modal is shown, so the page does not open on the
    // previous chat or member.
    m_chatInfoChatId = chatId;
    m_chatInfoView = QStringLiteral("info");
    m_chatInfoMemberId.clear();
    m_nav.showModal(QStringLiteral("chatInfo"));
    m_nav.closeDrawer();
    emit changed();
    // Both loads start without being waited for; until they answer, the page shows what the store
    // already holds.
    detach(fetchAdminState(chatId));
    detach(fetchMembers(chatId, QStringLiteral("all")));
}

// Loads nothing itself: the view matters to the data when refreshChatInfo next picks its filter.
// Setting the same value again is ignored, which spares the bindings that share changed().
void AdminState::setChatInfoView(const QString &view)
{
    if (view == m_chatInfoView)
        return;
    m_chatInfoView = view;
    emit changed();
}

void AdminState::setChatInfoMemberId(const QString &id)
{
    if (id == m_chatInfoMemberId)
        return;
    m_chatInfoMemberId = id;
    emit changed();
}

// Until the admin state has loaded the answer is "none", so checks built on it refuse at first and
// may turn true after the fetch.
QString AdminState::myRole(const model::Chat &chat) const
{
    const auto it = m_chats.adminStates().constFind(chat.id);
    return it == m_chats.adminStates().cend() ? QStringLiteral("none") : it->myRole;
}

// Ownership is decided by PostingRights and does not depend on the role cached here; the admin
// role does.
bool AdminState::canIManage(const model::Chat &chat) const
{
    return m_posting.iAmOwnerOf(chat) || myRole(chat) == QLatin1String("admin");
}

bool AdminState::canIPin(const model::Chat &chat) const
{
    return m_posting.canIPin(chat);
}

bool AdminState::canIInvite(const model::Chat &chat) const
{
    return m_posting.canIInvite(chat);
}

bool AdminState::canIManageInviteLinks(const model::Chat &chat) const
{
    if (!chat.group && chat.kind != QLatin1String("channel"))
        return false;
    if (m_posting.iAmOwnerOf(chat))
        return true;
    const auto it = m_chats.adminStates().constFind(chat.id);
    // Tests the one bit: 211 & 16 is 16 and passes, 195 & 16 is 0 and does not. An admin state
    // that is not cached counts as no right.
    return it != m_chats.adminStates().cend() && (it->myRights & kRightInvite);
}

bool AdminState::canDeleteOthersHere() const
{
    return m_actions.canDeleteOthersHere();
}

// Builds fresh maps for QML on each read, in the order of m_inviteLinks. The key names are what
// QML looks up, so renaming one breaks its readers without a compile error.
QVariantList AdminState::inviteLinkRows() const
{
    QVariantList rows;
    for (const model::InviteLink &link : m_inviteLinks) {
        rows.append(QVariantMap{{QStringLiteral("token"), link.token}, {QStringLiteral("expiresAt"), link.expiresAt},
            {QStringLiteral("usageLimit"), link.usageLimit}, {QStringLiteral("uses"), link.uses},
            {QStringLiteral("revoked"), link.revoked}});
    }
    return rows;
}

// Hands out the raw action code and time; wording and age are left to actionVerb and actionAge.
QVariantList AdminState::recentActionRows() const
{
    QVariantList rows;
    for (const model::AdminActionEntry &e : m_recentActions) {
        rows.append(QVariantMap{{QStringLiteral("actor"), e.actor}, {QStringLiteral("action"), e.action},
            {QStringLiteral("target"), e.target}, {QStringLiteral("at"), e.at}});
    }
    return rows;
}

// Resets what belongs to the signed-in user in this object. The chat store's cached admin states
// and member lists are not touched here, and the backend pointer stays as it is.
void AdminState::clearSession()
{
    // Makes the fetches still under way drop their answers; without it a late one would refill the
    // lists cleared below.
    ++m_generation;
    m_joining = false;
    m_inviteLinks.clear();
    m_inviteLinksChatId.clear();
    m_recentActions.clear();
    m_recentActionsChatId.clear();
    m_chatInfoChatId.clear();
    // Back to the initial value of the field, not to an empty string, so the next page starts on a
    // known view.
    m_chatInfoView = QStringLiteral("info");
    m_chatInfoMemberId.clear();
    emit changed();
}

} // namespace state
