/*
 * Gives the chat administration pages one object that reads the state of a single chat and passes
 * actions on to the shared admin state. The list and role getters compute from the stores on each
 * call; one changed() signal, relayed from the admin state, the app's chat revision and the chat
 * store, tells the view to read them again. Actions such as ban() hand a task to state::detach()
 * and return without waiting. Permission masks cross to the view as double, with -1 for values
 * that have not loaded.
 */
#include "features/admin/AdminChatModel.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/admin/AdminRights.h"
#include "state/admin/AdminState.h"
#include "state/chatlist/ChatListState.h"
#include "state/composer/PostingRights.h"
#include "state/stores/ChatStore.h"
#include "util/InviteLinks.h"

#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace admin {

namespace {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QVariantList bitRows(const std::vector<state::admin::BitRow> &rows)
{
    QVariantList out;
    for (const auto &row : rows)
        out.append(QVariantMap{{QStringLiteral("bit"), double(row.bit)}, {QStringLiteral("title"), row.title}});
    return out;
}

} // namespace

AdminChatModel::AdminChatModel(QObject *parent)
    : QObject(parent)
{ }

void AdminChatModel::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    // The old app's signals must be dropped first, or this object would go on reporting changes of
    // an app it no longer reads.
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_app = app;
    if (m_app) {
        m_links << connect(m_app->admin(), &state::AdminState::changed, this, &AdminChatModel::changed);
        m_links << connect(m_app, &state::AppState::chatsRevChanged, this, &AdminChatModel::changed);
        m_links << connect(m_app->chatStore(), &state::ChatStore::peopleUpdated, this, &AdminChatModel::changed);
    }
    emit appChanged();
    emit changed();
    emit editInfoChanged();
}

// The id is stored before the signals go out, so that a slot reading back gets the new chat.
// editInfoChanged() tells the view to ask for the form again, and editInfoForm() then swaps the
// old chat's form for a new one.
void AdminChatModel::setChatId(const QString &id)
{
    if (m_chatId == id)
        return;
    m_chatId = id;
    emit chatIdChanged();
    emit changed();
    emit editInfoChanged();
}

// Gives a copy. A chat that is not in the store comes back as a default one carrying just the id,
// so callers such as myRole() and discussionCards() need no null check.
model::Chat AdminChatModel::chat() const
{
    if (m_app) {
        if (const model::Chat *found = m_app->chatStore()->find(m_chatId))
            return *found;
    }
    model::Chat none;
    none.id = m_chatId;
    return none;
}

// Null when there is no app or the store holds no admin data for this chat, which adminLoaded()
// reports. The pointer reaches into the store's container, so use it at once and do not keep it
// across a store change.
const model::ChatAdminState *AdminChatModel::adminState() const
{
    if (!m_app)
        return nullptr;
    const auto &states = m_app->chatStore()->adminStates();
    const auto it = states.constFind(m_chatId);
    return it == states.cend() ? nullptr : &*it;
}

QString AdminChatModel::myRole() const
{
    return m_app ? m_app->admin()->myRole(chat()) : QStringLiteral("none");
}

bool AdminChatModel::canManage() const
{
    return m_app && m_app->admin()->canIManage(chat());
}

bool AdminChatModel::canInvite() const
{
    return m_app && m_app->admin()->canIInvite(chat());
}

bool AdminChatModel::canManageLinks() const
{
    return m_app && m_app->admin()->canIManageInviteLinks(chat());
}

bool AdminChatModel::adminLoaded() const
{
    return adminState() != nullptr;
}

QVariantList AdminChatModel::rightsRows() const
{
    return bitRows(state::admin::rightsRows(kind(), myRole()));
}

QVariantList AdminChatModel::permissionRows() const
{
    return bitRows(state::admin::permissionRows());
}

QVariantList AdminChatModel::inviteCards() const
{
    QVariantList cards;
    // The admin state holds one list of links, tagged with its chat. Links of another chat must
    // not show here, so a mismatch gives no cards; recentActions() applies the same test to its
    // own list.
    if (!m_app || m_app->admin()->inviteLinksChatId() != m_chatId)
        return cards;
    const qint64 now = nowMs();
    for (const model::InviteLink &link : m_app->admin()->inviteLinks()) {
        const auto card = state::admin::inviteCard(link, now);
        // Empty parts are left out so that the separator stands only between real texts: usage
        // "a", no expiry and state "b" give "a · b".
        QStringList parts;
        for (const QString &part : {card.usage, card.expiry, card.state}) {
            if (!part.isEmpty())
                parts << part;
        }
        cards.append(QVariantMap{{QStringLiteral("token"), link.token},
            {QStringLiteral("shortLink"), util::talvikLinkShort(link.token)}, {QStringLiteral("webLink"), card.webLink},
            {QStringLiteral("details"), parts.join(QStringLiteral(" · "))}, {QStringLiteral("usable"), card.copyable},
            {QStringLiteral("copyable"), card.copyable}, {QStringLiteral("revocable"), !link.revoked}});
    }
    return cards;
}

QVariantList AdminChatModel::recentActions() const
{
    QVariantList rows;
    if (!m_app || m_app->admin()->recentActionsChatId() != m_chatId)
        return rows;
    const qint64 now = nowMs();
    for (const model::AdminActionEntry &e : m_app->admin()->recentActions()) {
        const auto age = state::admin::actionAge(e.at, now);
        QString ageText;
        // A count of 5 gives "5 " and the translated unit, a count of 0 gives the unit alone, and
        // an empty unit leaves the text empty.
        if (!age.unit.isEmpty()) {
            ageText = age.count > 0 ? QString::number(age.count) + u' ' + l10n::tr(age.unit) : l10n::tr(age.unit);
        }
        rows.append(QVariantMap{{QStringLiteral("actor"), e.actor},
            {QStringLiteral("verb"), l10n::tr(state::admin::actionVerb(e.action))},
            {QStringLiteral("target"), e.target}, {QStringLiteral("age"), ageText}});
    }
    return rows;
}

QVariantList AdminChatModel::discussionCards() const
{
    QVariantList cards;
    if (!m_app)
        return cards;
    const QString linked = chat().linkedChatId;
    const QString me = m_app->myUserId();
    for (const model::Chat &c : m_app->chatStore()->chats()) {
        const bool isGroup = c.group && c.kind != QLatin1String("channel") && c.guildId.isEmpty();
        // The list offers groups the user owns. Without the test for an empty user id, a chat
        // whose ownerId is empty would count as the user's own.
        if (!isGroup || me.isEmpty() || c.ownerId != me)
            continue;
        cards.append(QVariantMap{{QStringLiteral("id"), c.id}, {QStringLiteral("name"), c.name},
            {QStringLiteral("linked"), c.id == linked}});
    }
    return cards;
}

QString AdminChatModel::linkedGroupName() const
{
    if (!m_app)
        return {};
    const QString linked = chat().linkedChatId;
    if (linked.isEmpty())
        return {};
    const model::Chat *group = m_app->chatStore()->find(linked);
    return group ? group->name : QString();
}

QVariantMap AdminChatModel::member(const QString &memberId) const
{
    if (!m_app || memberId.isEmpty())
        return {};
    const auto &lists = m_app->chatStore()->members();
    const auto it = lists.constFind(m_chatId);
    if (it == lists.cend())
        return {};
    for (const model::ChatMember &m : *it) {
        if (m.id != memberId)
            continue;
        return {{QStringLiteral("id"), m.id}, {QStringLiteral("name"), m.name}, {QStringLiteral("role"), m.role},
            {QStringLiteral("title"), m.adminTitle}, {QStringLiteral("anonymous"), m.adminAnon},
            {QStringLiteral("rights"), double(m.adminRights)}, {QStringLiteral("perms"), double(m.perms)},
            {QStringLiteral("restricted"), m.restrictedUntil != 0}};
    }
    return {};
}

double AdminChatModel::startingRights(const QString &memberId) const
{
    std::optional<model::ChatMember> found;
    if (m_app) {
        const auto &lists = m_app->chatStore()->members();
        if (const auto it = lists.constFind(m_chatId); it != lists.cend()) {
            for (const model::ChatMember &m : *it) {
                if (m.id == memberId)
                    found = m;
            }
        }
    }
    return double(state::admin::startingRights(kind(), found));
}

// -1 tells the view that there are no values yet; hasBit(), restrict() and
// saveDefaultPermissions() all treat a negative mask as no value.
double AdminChatModel::startingPermissions() const
{
    const auto start = state::admin::startingPermissions(adminState());
    return start ? double(*start) : -1.0;
}

// A restricted member starts from their own mask, anyone else from the chat's defaults. A
// restricted member with mask 5 gives 5; with mask 0 the defaults are used, and those may be -1.
double AdminChatModel::startingRestriction(const QString &memberId) const
{
    const QVariantMap m = member(memberId);
    if (m.value(QStringLiteral("restricted")).toBool() && m.value(QStringLiteral("perms")).toDouble() != 0)
        return m.value(QStringLiteral("perms")).toDouble();
    return startingPermissions();
}

double AdminChatModel::toggleBit(double mask, double bit, bool on)
{
    return double(state::admin::toggleBit(qint64(mask), qint64(bit), on));
}

// The sign test is needed because -1 as an integer has every bit set and would show every right as
// on. With mask 6, bit 2 gives true and bit 1 gives false.
bool AdminChatModel::hasBit(double mask, double bit)
{
    return mask >= 0 && (qint64(mask) & qint64(bit)) != 0;
}

double AdminChatModel::durationUntil(int index)
{
    return double(state::admin::durationUntilForIndex(index, nowMs()));
}

void AdminChatModel::openMemberPage(const QString &page, const QString &memberId)
{
    if (!m_app)
        return;
    // The member is set before the page, so that anything reacting to the page change already
    // finds the right member.
    m_app->admin()->setChatInfoMemberId(memberId);
    m_app->admin()->setChatInfoView(page);
}

void AdminChatModel::setPage(const QString &page)
{
    if (m_app)
        m_app->admin()->setChatInfoView(page);
}

void AdminChatModel::ban(const QString &memberId)
{
    // The task is passed as an argument, not captured: a parameter is moved into the coroutine's
    // frame and lives until the coroutine ends, while a capture would die with the temporary
    // lambda at the end of this statement. The other actions use the same shape.
    if (m_app)
        state::detach([](QCoro::Task<bool> t) -> QCoro::Task<> { co_await std::move(t); }(
                                                  m_app->admin()->banMember(m_chatId, memberId)));
}

void AdminChatModel::unban(const QString &memberId)
{
    if (m_app)
        state::detach([](QCoro::Task<bool> t) -> QCoro::Task<> { co_await std::move(t); }(
                                                  m_app->admin()->unbanMember(m_chatId, memberId)));
}

void AdminChatModel::promote(const QString &memberId, double rights, const QString &title, bool anonymous)
{
    if (m_app)
        state::detach([](QCoro::Task<bool> t) -> QCoro::Task<> {
            co_await std::move(t);
        }(m_app->admin()->promoteAdmin(m_chatId, memberId, qint64(rights), title.trimmed(), anonymous)));
}

void AdminChatModel::demote(const QString &memberId)
{
    if (m_app)
        state::detach([](QCoro::Task<bool> t) -> QCoro::Task<> { co_await std::move(t); }(
                                                  m_app->admin()->demoteAdmin(m_chatId, memberId)));
}

void AdminChatModel::transfer(const QString &memberId)
{
    if (!m_app)
        return;
    // Shown at once; a refusal replaces it with the failure toast.
    m_app->showToast(l10n::tr(QStringLiteral("Владение передано")));
    state::detach([](QCoro::Task<bool> t) -> QCoro::Task<> { co_await std::move(t); }(
                                              m_app->admin()->transferOwnership(m_chatId, memberId)));
}

// A negative mask means the permissions have not loaded, so nothing is sent. The end time is
// worked out from the index and the clock at this call, not when the page was opened.
void AdminChatModel::restrict(const QString &memberId, double permissions, int durationIndex)
{
    if (m_app && permissions >= 0)
        state::detach(
            [](QCoro::Task<bool> t) -> QCoro::Task<> { co_await std::move(t); }(m_app->admin()->restrictMember(m_chatId,
                                        memberId, qint64(permissions), qint64(durationUntil(durationIndex)))));
}

void AdminChatModel::lift(const QString &memberId)
{
    if (m_app)
        state::detach([](QCoro::Task<bool> t) -> QCoro::Task<> { co_await std::move(t); }(
                                                  m_app->admin()->liftRestriction(m_chatId, memberId)));
}

void AdminChatModel::saveDefaultPermissions(double permissions)
{
    // Nothing is saved before the real values have loaded.
    if (m_app && permissions >= 0)
        state::detach([](QCoro::Task<bool> t) -> QCoro::Task<> { co_await std::move(t); }(
                                                  m_app->admin()->setDefaultPerms(m_chatId, qint64(permissions))));
}

void AdminChatModel::revokeLink(const QString &token)
{
    if (m_app)
        state::detach([](QCoro::Task<bool> t) -> QCoro::Task<> { co_await std::move(t); }(
                                                  m_app->admin()->revokeInviteLink(m_chatId, token)));
}

void AdminChatModel::copyLink(const QString &webLink)
{
    if (!m_app)
        return;
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(webLink);
    m_app->showToast(l10n::tr(QStringLiteral("Ссылка скопирована")));
}

// One flag covers both createLink() and addMembers(), so neither starts while the other is
// running.
void AdminChatModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void AdminChatModel::createLink(int expiryIndex, int limitIndex)
{
    if (!m_app || m_busy)
        return;
    static const qint64 expiries[] = {0, 86'400'000LL, 604'800'000LL};
    static const int limits[] = {0, 10, 100};
    // Index 1 is one day (86,400,000 ms) from now and 2 is seven days; 0 or an index outside the
    // array gives 0 and never reads past its end. The limit works alike: 1 gives 10 and 2 gives
    // 100.
    const qint64 expiresAt = expiryIndex > 0 && expiryIndex < 3 ? nowMs() + expiries[expiryIndex] : 0;
    const int limit = limitIndex > 0 && limitIndex < 3 ? limits[limitIndex] : 0;
    setBusy(true);
    // The model may be destroyed while the request runs, so the coroutine holds a QPointer, which
    // then turns null, and not a bare this.
    state::detach([](QPointer<AdminChatModel> self, QCoro::Task<bool> t) -> QCoro::Task<> {
        co_await std::move(t);
        if (self)
            self->setBusy(false);
    }(this, m_app->admin()->createInviteLink(m_chatId, expiresAt, limit)));
}

void AdminChatModel::addMembers(const QStringList &userIds)
{
    if (!m_app || m_busy || userIds.isEmpty())
        return;
    setBusy(true);
    // Read before the wait, since the model may show another chat by the time the answer comes.
    const bool isChannel = channel();
    state::detach([](QPointer<AdminChatModel> self, QCoro::Task<bool> t, bool isChannel) -> QCoro::Task<> {
        const bool ok = co_await std::move(t);
        if (!self || !self->m_app)
            co_return;
        self->setBusy(false);
        // The page returns to the member list after a failure too; the toast is kept for success.
        self->setPage(QStringLiteral("members"));
        if (ok)
            self->m_app->showToast(
                l10n::tr(isChannel ? QStringLiteral("Подписчики добавлены") : QStringLiteral("Участники добавлены")));
    }(this, m_app->admin()->addMembersToChat(m_chatId, userIds), isChannel));
}

void AdminChatModel::setDiscussion(const QString &groupId)
{
    if (!m_app)
        return;
    // The linked group's card unlinks it.
    const QString target = groupId == chat().linkedChatId ? QString() : groupId;
    state::detach([](QCoro::Task<bool> t) -> QCoro::Task<> { co_await std::move(t); }(
                                              m_app->admin()->setDiscussionGroup(m_chatId, target)));
}

void AdminChatModel::leaveBanned()
{
    if (!m_app)
        return;
    state::detach(m_app->admin()->fetchMembers(m_chatId));
    setPage(QStringLiteral("info"));
}

state::EditInfoForm *AdminChatModel::editInfoForm()
{
    // One form per chat, made on first use.
    if (m_editInfo && m_editInfo->property("chatId").toString() != m_chatId) {
        // deleteLater() waits for the event loop, as the view may still be using the old form
        // while it reacts to the change.
        m_editInfo->deleteLater();
        m_editInfo = nullptr;
    }
    if (!m_editInfo && m_app && !m_chatId.isEmpty()) {
        m_editInfo = new state::EditInfoForm(*m_app->context(), *m_app->admin(), m_chatId, chat().username, this);
        m_editInfo->setProperty("chatId", m_chatId);
    }
    return m_editInfo;
}

void AdminChatModel::saveInfo(const QString &name, const QString &description, bool makePublic, const QString &tag)
{
    state::EditInfoForm *form = editInfoForm();
    if (!form || form->saving())
        return;
    state::detach([](QPointer<AdminChatModel> self, QCoro::Task<bool> t) -> QCoro::Task<> {
        const bool done = co_await std::move(t);
        // The page changes only after a successful save, so a failed one leaves the user where
        // they can try again.
        if (self && done)
            self->setPage(QStringLiteral("info"));
    }(this, form->save(name, description, makePublic, tag)));
}

void AdminChatModel::setPhotoFromFile(const QUrl &file)
{
    if (!m_app || file.isEmpty())
        return;
    QFile f(file.isLocalFile() ? file.toLocalFile() : file.toString());
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    // An unreadable file and an empty one end the same way: no bytes, a toast and no upload.
    if (bytes.isEmpty()) {
        m_app->showToast(l10n::tr(QStringLiteral("Не удалось открыть файл")));
        return;
    }
    // "photo.JPG" gives "jpg"; a name without a suffix is also sent as "jpg".
    const QString ext = QFileInfo(f.fileName()).suffix().toLower();
    state::detach([](QCoro::Task<bool> t) -> QCoro::Task<> {
        co_await std::move(t);
    }(m_app->admin()->setChatAvatarPhoto(m_chatId, bytes, ext.isEmpty() ? QStringLiteral("jpg") : ext)));
}

} // namespace admin
