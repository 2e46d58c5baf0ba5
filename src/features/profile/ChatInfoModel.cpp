/*
 * Builds what the chat info panel shows from the application state: the chat's identity, a
 * subtitle, the rows this account may open and the fitting way to leave. refresh() recomputes all
 * of it whenever a connected state object signals a change. openRow() and leave() then act on the
 * chat ID and leave kind stored by the last refresh, so they match what is on show. Deleting a
 * guild channel and leaving a guild wait for an answer, and afterwards check again what still
 * exists and what is displayed.
 */
#include "features/profile/ChatInfoModel.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "util/InviteLinks.h"

#include <QHash>

namespace profile {

namespace {

// The glyph in a row's tile (24-unit stroke paths).
QString rowIcon(QLatin1String key)
{
    // The keys are those refresh() gives its rows. An unknown key yields an empty path, so a new
    // row needs an entry here to have a glyph.
    static const QHash<QLatin1String, const char *> icons{
        {QLatin1String("members"),
            "M17 21v-2a4 4 0 0 0-4-4H5a4 4 0 0 0-4 4v2M9 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM23 21v-2a4 4 0 0 0-3-3.87"
            "M16 3.13a4 4 0 0 1 0 7.75"},
        {QLatin1String("invites"),
            "M10 13a5 5 0 0 0 7.54.54l3-3a5 5 0 0 0-7.07-7.07l-1.72 1.71M14 11a5 5 0 0 0-7.54-.54l-3 3a5 5 0 0 0 "
            "7.07 7.07l1.71-1.71"},
        {QLatin1String("admins"), "M12 22s8-4 8-10V5l-8-3-8 3v7c0 6 8 10 8 10z"},
        {QLatin1String("permissions"), "M5 11h14v10H5zM8 11V7a4 4 0 0 1 8 0v4"},
        {QLatin1String("chatSettings"), "M4 21v-7M4 10V3M12 21v-9M12 8V3M20 21v-5M20 12V3M1 14h6M9 8h6M17 16h6"},
        {QLatin1String("banned"), "M12 22a10 10 0 1 0 0-20 10 10 0 0 0 0 20zM4.9 4.9l14.2 14.2"},
        {QLatin1String("recent"), "M12 22a10 10 0 1 0 0-20 10 10 0 0 0 0 20zM12 6v6l4 2"},
    };
    return QString::fromLatin1(icons.value(key, ""));
}

} // namespace

ChatInfoModel::ChatInfoModel(QObject *parent)
    : QObject(parent)
{ }

QString ChatInfoModel::pageFor(const QString &name)
{
    static const QStringList pages{QStringLiteral("members"), QStringLiteral("admins"), QStringLiteral("adminEdit"),
        QStringLiteral("editInfo"), QStringLiteral("addMembers"), QStringLiteral("invites"),
        QStringLiteral("chatSettings"), QStringLiteral("permissions"), QStringLiteral("restrict"),
        QStringLiteral("banned"), QStringLiteral("recent")};
    if (name == QLatin1String("admins"))
        return QStringLiteral("members"); // the member list, administrators only
    // An unknown or empty name falls back to the main page, so a view name without a page of its
    // own still shows something.
    return pages.contains(name) ? name : QStringLiteral("info");
}

state::AppState *ChatInfoModel::app() const
{
    return m_app;
}

void ChatInfoModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    if (m_app)
        disconnect(m_app, nullptr, this, nullptr);
    m_app = app;
    if (app) {
        // refresh() reads from several state objects, each with its own signal. An input added
        // there needs a connection here too, or its change stays unseen until another signal
        // fires.
        connect(app->admin(), &state::AdminState::changed, this, &ChatInfoModel::refresh);
        connect(app->nav(), &state::NavigationState::overlaysChanged, this, &ChatInfoModel::refresh);
        connect(app->nav(), &state::NavigationState::peopleChanged, this, &ChatInfoModel::refresh);
        connect(app, &state::AppState::chatsRevChanged, this, &ChatInfoModel::refresh);
        connect(app->guilds(), &state::GuildState::changed, this, &ChatInfoModel::refresh);
    }
    emit appChanged();
    refresh();
}

void ChatInfoModel::refresh()
{
    if (!m_app)
        return;
    state::AppState &app = *m_app;
    m_page = pageFor(app.admin()->chatInfoView());
    const QString id = app.admin()->chatInfoChatId();
    // The chat is looked up as a guild channel first, then in the chat list; an empty ID, or one
    // found in neither, falls back to the active chat.
    const std::optional<model::Chat> channel = id.isEmpty() ? std::nullopt : app.guilds()->channelById(id);
    const model::Chat *listed = id.isEmpty() || channel ? nullptr : app.chatList()->find(id);
    const model::Chat chat = channel ? *channel : listed ? *listed : app.nav()->activeChat();
    // Taken from the chat that was found, not from the requested ID, so later actions hit the chat
    // on show even after the fallback.
    m_chatId = chat.id;
    m_guildId = chat.guildId;
    m_name = chat.name;
    m_gradient = chat.av;
    m_initials = chat.txt;
    m_avatarUrl = chat.avatarUrl;
    m_verified = chat.verified;
    m_group = chat.group;
    m_handle = chat.username;
    m_description = chat.description;
    const bool guild = chat.isGuildChannel();
    // A guild channel is channel-like but not a broadcast: it is titled "Канал", yet its people
    // are counted as members, not subscribers.
    const bool broadcast = chat.kind == QLatin1String("channel") && !guild;
    const bool channelLike = chat.kind == QLatin1String("channel") || guild;
    const qint64 count = app.labels()->headerMemberCount(chat);
    const QString kind = channelLike ? l10n::tr(QStringLiteral("Канал")) : l10n::tr(QStringLiteral("Группа"));
    // A broadcast channel with 12 people reads "Канал · 12 подписч."; a count of zero or less
    // leaves just the kind.
    m_subtitle = count <= 0 ? kind
                            : kind + QStringLiteral(" · ") + QString::number(count) + u' '
            + (broadcast ? l10n::tr(QStringLiteral("подписч.")) : l10n::tr(QStringLiteral("участн.")));
    const bool manage = app.admin()->canIManage(chat);
    const bool owner = app.posting()->iAmOwnerOf(chat);
    const auto admin = app.nav()->adminStates().constFind(chat.id);
    // The chat may have no admin state. It then grants no rights and hides no members, and the
    // iterator must not be dereferenced.
    const bool hasAdmin = admin != app.nav()->adminStates().cend();
    // The lowest bit of myRights grants editing: 5 (binary 101) passes, 4 (binary 100) does not.
    m_canEditInfo = owner || (hasAdmin && (admin->myRights & 1));
    // Channels show the member row to managers only. Groups show it to everyone unless the members
    // are hidden, and then again to managers only.
    const bool membersRow = channelLike ? manage : (hasAdmin && admin->membersHidden ? manage : true);
    m_rows.clear();
    // The key does three jobs: it picks the icon, selects the data to fetch in openRow() and names
    // the page for pageFor(). Rows appear in the order of these calls.
    const auto row = [this](const char *key, const QString &title, const QString &trailing = {}) {
        m_rows.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)}, {QStringLiteral("title"), title},
            {QStringLiteral("trailing"), trailing}, {QStringLiteral("icon"), rowIcon(QLatin1String(key))}});
    };
    if (membersRow)
        row("members", broadcast ? l10n::tr(QStringLiteral("Подписчики")) : l10n::tr(QStringLiteral("Участники")),
            QString::number(std::max<qint64>(0, count)));
    if (app.admin()->canIManageInviteLinks(chat))
        row("invites", l10n::tr(QStringLiteral("Пригласительные ссылки")));
    if (manage) {
        row("admins", l10n::tr(QStringLiteral("Администраторы")));
        if (!broadcast)
            row("permissions", l10n::tr(QStringLiteral("Разрешения")));
        // Settings need both the right to manage and the right to edit the info, as this test sits
        // inside the manage branch.
        if (m_canEditInfo)
            row("chatSettings", l10n::tr(QStringLiteral("Настройки")));
        row("banned", l10n::tr(QStringLiteral("Заблокированные")));
        row("recent", l10n::tr(QStringLiteral("Недавние действия")));
    }
    // The leave row: the first line that holds.
    const bool inGuild = guild && !chat.guildId.isEmpty();
    const bool channelKind = chat.kind == QLatin1String("channel");
    if (inGuild && (owner || app.guilds()->canManage(chat.guildId))) {
        m_leave = Leave::DeleteGuildChannel;
        m_leaveLabel = l10n::tr(QStringLiteral("Удалить канал"));
    } else if (inGuild) {
        m_leave = Leave::LeaveGuild;
        m_leaveLabel = l10n::tr(QStringLiteral("Выйти из сервера"));
    } else if (owner) {
        m_leave = Leave::DeleteChat;
        m_leaveLabel
            = channelKind ? l10n::tr(QStringLiteral("Удалить канал")) : l10n::tr(QStringLiteral("Удалить группу"));
    } else {
        m_leave = Leave::LeaveChat;
        m_leaveLabel = guild ? l10n::tr(QStringLiteral("Выйти из сервера"))
            : channelKind    ? l10n::tr(QStringLiteral("Отписаться"))
                             : l10n::tr(QStringLiteral("Выйти из группы"));
    }
    // Sent once, after every field is set, so a listener never reads a mix of the old and new
    // chat.
    emit changed();
}

void ChatInfoModel::openRow(const QString &key)
{
    if (!m_app || m_chatId.isEmpty())
        return;
    state::AdminState *admin = m_app->admin();
    // The fetches are started without being awaited, so the page switches at once and the data
    // arrives later. Keys with no branch here, such as "permissions", only switch the page.
    if (key == QLatin1String("invites"))
        state::detach(admin->fetchInviteLinks(m_chatId));
    else if (key == QLatin1String("admins"))
        state::detach(admin->fetchMembers(m_chatId, QStringLiteral("admins")));
    else if (key == QLatin1String("banned"))
        state::detach(admin->fetchMembers(m_chatId, QStringLiteral("banned")));
    else if (key == QLatin1String("recent"))
        state::detach(admin->fetchRecentActions(m_chatId));
    // The raw key is stored, so "admins" stays distinct from "members" in the admin state although
    // pageFor() maps both to one page.
    admin->setChatInfoView(key);
}

void ChatInfoModel::leave()
{
    if (!m_app || m_chatId.isEmpty())
        return;
    // Uses the kind chosen together with the label, so the action is the one the button named.
    switch (m_leave) {
    case Leave::DeleteGuildChannel:
        state::detach(deleteGuildChannel(m_guildId, m_chatId), QStringLiteral("ChatInfo"));
        break;
    case Leave::LeaveGuild:
        state::detach(leaveGuild(m_guildId), QStringLiteral("ChatInfo"));
        break;
    case Leave::DeleteChat:
        m_app->chatList()->deleteChat(m_chatId);
        break;
    case Leave::LeaveChat:
        m_app->chatList()->leaveChat(m_chatId);
        break;
    }
}

// The IDs are taken by value because refresh() may overwrite the members they came from while the
// coroutine waits.
QCoro::Task<> ChatInfoModel::deleteGuildChannel(QString guildId, QString channelId)
{
    QPointer<state::AppState> app = m_app;
    // The two guards serve different ends: a failure toast needs only the application state, while
    // closing the panel needs this model as well.
    QPointer self(this);
    const bool done = co_await app->guilds()->deleteChannel(guildId, channelId);
    if (!app)
        co_return;
    if (!done)
        app->showToast(l10n::tr(QStringLiteral("Не удалось удалить канал")));
    else if (self)
        closeIfShown(channelId);
}

QCoro::Task<> ChatInfoModel::leaveGuild(QString guildId)
{
    QPointer<state::AppState> app = m_app;
    QPointer self(this);
    // Copied before the wait, since a refresh in the meantime may move m_chatId to another chat
    // and the wrong panel would be compared.
    const QString channelId = m_chatId;
    const bool done = co_await app->guilds()->leaveGuild(guildId);
    if (!app)
        co_return;
    if (!done)
        app->showToast(l10n::tr(QStringLiteral("Не удалось выйти")));
    else if (self)
        closeIfShown(channelId);
}

// A channel that is gone has no info left to show.
void ChatInfoModel::closeIfShown(const QString &chatId)
{
    // During the wait the user may have closed the panel or opened it for another chat; both the
    // modal and its chat must still match.
    if (m_app && m_app->nav()->modal() == QLatin1String("chatInfo") && m_app->admin()->chatInfoChatId() == chatId)
        m_app->nav()->closeModal();
}

void ChatInfoModel::copyLink()
{
    // The link is built from the handle, so a chat without one copies nothing and shows no
    // confirmation.
    if (m_app && !m_handle.isEmpty())
        m_app->profile()->copyText(util::talvikLink(m_handle), l10n::tr(QStringLiteral("Ссылка скопирована")));
}

} // namespace profile
