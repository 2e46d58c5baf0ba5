/*
 * Feeds three flat QML lists, the guild rail, the channel sidebar and the member column, from the
 * app's GuildState. The rail and the sidebar build their rows anew on a change signal and compare
 * them with the rows held: a different sequence resets the model, otherwise single rows are
 * announced and the view keeps its delegates. The member column fetches its list asynchronously,
 * numbers each fetch so that a late answer can be dropped, and groups the members by presence in
 * layout(). Its moderation actions go to the guild state and then fetch the list again.
 */
#include "features/guilds/GuildListModels.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/guilds/GuildState.h"
#include "state/live/ChatLabels.h"
#include "state/live/LiveEventHandlers.h"

#include <QColor>
#include <QDateTime>

#include <algorithm>

namespace guilds {

namespace {

QString dataKey(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

// ---- rail ----

GuildRailModel::GuildRailModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void GuildRailModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    // Must run while m_app still points at the old app; otherwise that app's guild state would go
    // on triggering refresh() here.
    if (m_app)
        disconnect(m_app->guilds(), nullptr, this, nullptr);
    m_app = app;
    if (m_app)
        connect(m_app->guilds(), &state::GuildState::changed, this, &GuildRailModel::refresh);
    refresh();
    emit appChanged();
}

void GuildRailModel::refresh()
{
    std::vector<Row> rows;
    if (m_app) {
        state::GuildState *g = m_app->guilds();
        for (const model::Guild &guild : g->visibleGuilds()) {
            const int unread = g->guildUnread(guild.id);
            const int mentions = g->guildMentions(guild.id);
            rows.push_back({guild, g->activeGuildIdText() == guild.id, unread, mentions, railCount(mentions, unread)});
        }
    }
    // Ids are compared in order, so an added, removed or moved guild counts as a new list: [A, B]
    // against [B, A] resets the model, while a new unread count on B alone sends one dataChanged
    // for row 1. The sizes are tested first because this form of std::equal reads m_rows for as
    // long as rows runs.
    const bool sameIds = rows.size() == m_rows.size()
        && std::equal(rows.begin(), rows.end(), m_rows.begin(),
            [](const Row &a, const Row &b) { return a.guild.id == b.guild.id; });
    if (!sameIds) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = rows[i];
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

int GuildRailModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which would be one of the rows, has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant GuildRailModel::data(const QModelIndex &index, int role) const
{
    // Turns away an index that is out of range or belongs to another model before its row is used
    // as a subscript.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &r = m_rows[size_t(index.row())];
    switch (role) {
    case GuildIdRole:
        return r.guild.id;
    case NameRole:
    case Qt::DisplayRole:
        return r.guild.name;
    case IconUrlRole:
        return r.guild.iconUrl;
    case ActiveRole:
        return r.active;
    case CountRole:
        return r.count;
    case BadgeRole:
        return badgeText(r.count);
    case UnreadRole:
        return r.unread;
    case MentionsRole:
        return r.mentions;
    default:
        return {};
    }
}

QHash<int, QByteArray> GuildRailModel::roleNames() const
{
    // Delegates bind to these names, so a rename here has to be matched in QML.
    return {{GuildIdRole, "guildId"}, {NameRole, "name"}, {IconUrlRole, "iconUrl"}, {ActiveRole, "active"},
        {CountRole, "count"}, {BadgeRole, "badge"}, {UnreadRole, "unread"}, {MentionsRole, "mentions"}};
}

// ---- channel sidebar ----

ChannelListModel::ChannelListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void ChannelListModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    if (m_app) {
        disconnect(m_app->guilds(), nullptr, this, nullptr);
        disconnect(m_app->nav(), nullptr, this, nullptr);
    }
    m_app = app;
    if (m_app) {
        // Both sources lead to the same refresh(): the guild state alters the rows, the navigation
        // moves the selection.
        connect(m_app->guilds(), &state::GuildState::changed, this, &ChannelListModel::refresh);
        connect(m_app->nav(), &state::NavigationState::activeChanged, this, &ChannelListModel::refresh);
    }
    refresh();
    emit appChanged();
}

void ChannelListModel::refresh()
{
    std::vector<SidebarRow> rows;
    // Having no app and having no active snapshot both count as loading, with no rows and no right
    // to manage.
    bool loading = true;
    QString guildId;
    QString guildName;
    bool mayManage = false;
    if (m_app) {
        state::GuildState *g = m_app->guilds();
        if (const auto snap = g->activeSnapshot()) {
            loading = false;
            guildId = snap->guild.id;
            guildName = snap->guild.name;
            mayManage = g->canManage(guildId);
            // Voice presence comes with the voice rooms; until then no voice channel counts as occupied.
            rows = sidebarRows(*snap, g->collapsed().value(guildId), {});
        }
    }
    const QString selected = m_app ? m_app->nav()->active() : QString();
    // Id and kind together decide whether a row is still the same one; a new name or unread count
    // in the same place is only a data change.
    const bool sameShape = rows.size() == m_rows.size()
        && std::equal(rows.begin(), rows.end(), m_rows.begin(),
            [](const SidebarRow &a, const SidebarRow &b) { return a.id == b.id && a.kind == b.kind; });
    // Worked out before the members are overwritten below, since afterwards each comparison would
    // find them equal.
    const bool flagsChanged
        = loading != m_loading || mayManage != m_mayManage || guildId != m_guildId || guildName != m_guildName;
    m_loading = loading;
    m_mayManage = mayManage;
    m_guildId = guildId;
    m_guildName = guildName;
    if (!sameShape) {
        beginResetModel();
        m_rows = std::move(rows);
        // Changed within the reset, so that the view finds the new selection when it reads
        // SelectedRole again.
        m_selected = selected;
        endResetModel();
    } else {
        const QString before = std::exchange(m_selected, selected);
        for (size_t i = 0; i < rows.size(); ++i) {
            // The selection is kept outside the rows, so an equal row still needs a signal when
            // the selection leaves or reaches it. With rows a, b, c and a move from a to c, a and
            // c are announced and an unchanged b is skipped.
            if (rows[i] == m_rows[i] && rows[i].id != before && rows[i].id != selected)
                continue;
            m_rows[i] = rows[i];
            emit dataChanged(index(int(i)), index(int(i)));
        }
    }
    // This signal also stands for the guild's id and name and the loading and manage flags, so it
    // is sent for those even when the rows keep their shape. A changed badge alone sends only
    // dataChanged.
    if (flagsChanged || !sameShape)
        emit rowsChanged();
}

int ChannelListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChannelListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SidebarRow &r = m_rows[size_t(index.row())];
    switch (role) {
    case KindRole:
        return r.kind == SidebarRow::Category ? QStringLiteral("category")
            : r.kind == SidebarRow::Voice     ? QStringLiteral("voice")
                                              : QStringLiteral("channel");
    case RowIdRole:
        return r.id;
    case NameRole:
    case Qt::DisplayRole:
        return r.name;
    case ChannelKindRole:
        return r.channelKind;
    case CollapsedRole:
        return r.collapsed;
    case BadgeRole:
        return badgeText(channelBadge(r));
    case HighlightedRole:
        // Muting wins over unread: a muted channel with 5 unread messages is not highlighted.
        return r.unread >= 1 && !r.muted;
    case MutedRole:
        return r.muted;
    case SelectedRole:
        // m_selected is empty without an app, and a row with an empty id would then match it and
        // look selected.
        return !r.id.isEmpty() && r.id == m_selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChannelListModel::roleNames() const
{
    return {{KindRole, "kind"}, {RowIdRole, "rowId"}, {NameRole, "name"}, {ChannelKindRole, "channelKind"},
        {CollapsedRole, "collapsed"}, {BadgeRole, "badge"}, {HighlightedRole, "highlighted"}, {MutedRole, "muted"},
        {SelectedRole, "selected"}};
}

// The row number comes from outside and may be out of date, so it is checked against the present
// rows. A category is folded or unfolded in the guild state under this guild's id; text and voice
// rows both go through openChannel().
void ChannelListModel::activate(int row)
{
    if (!m_app || row < 0 || row >= int(m_rows.size()))
        return;
    const SidebarRow &r = m_rows[size_t(row)];
    if (r.kind == SidebarRow::Category)
        m_app->guilds()->toggleCatCollapsed(m_guildId, r.id);
    else
        m_app->guilds()->openChannel(r.id);
}

// ---- members ----

GuildMembersModel::GuildMembersModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void GuildMembersModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    if (m_app) {
        disconnect(m_app->guilds(), nullptr, this, nullptr);
        disconnect(m_app->live(), nullptr, this, nullptr);
        disconnect(m_app->context(), nullptr, this, nullptr);
    }
    m_app = app;
    if (m_app) {
        // A guild state change regroups the members already fetched and starts no new request.
        connect(m_app->guilds(), &state::GuildState::changed, this, &GuildMembersModel::layout);
        // A list asked for while the service was away came back empty: it is asked again once it is back.
        connect(m_app->context(), &state::StateContext::onlineChanged, this, [this] {
            // An empty list is taken as a failed fetch; a fetch still under way is left to finish
            // rather than doubled.
            if (m_app && m_app->context()->online() && !m_loading && m_members.isEmpty() && !m_guildId.isEmpty())
                state::detach(load(m_guildId), QStringLiteral("GuildMembers"));
        });
        // A member coming online or going offline moves between the two groups.
        connect(m_app->live(), &state::LiveEventHandlers::presenceChanged, this, [this](const QString &userId) {
            if (std::any_of(m_members.cbegin(), m_members.cend(),
                    [&](const model::GuildMemberInfo &m) { return m.userId == userId; }))
                layout();
        });
    }
    emit appChanged();
    // The app and the guild id may be set in either order; whichever comes second starts the
    // fetch, here or in setGuildId().
    if (m_app && !m_guildId.isEmpty())
        state::detach(load(m_guildId), QStringLiteral("GuildMembers"));
}

void GuildMembersModel::setGuildId(const QString &id)
{
    if (id == m_guildId)
        return;
    m_guildId = id;
    emit guildIdChanged();
    if (m_app)
        state::detach(load(id), QStringLiteral("GuildMembers"));
}

// Empties the column at once, then fills it from the answer. If guild A is fetch 1 and guild B
// fetch 2, A's late answer finds m_loadSeq at 2 and does not replace B's members. An empty id
// clears the list and sends no request.
QCoro::Task<> GuildMembersModel::load(QString guildId)
{
    const quint64 seq = ++m_loadSeq;
    QPointer self(this);
    // While this is set layout() returns early, so signals that arrive during the fetch do not
    // rebuild the rows.
    m_loading = true;
    beginResetModel();
    // Members and rows are cleared within one reset because the rows hold positions in m_members.
    m_members.clear();
    m_rows.clear();
    endResetModel();
    emit rowsChanged();
    QPointer<state::AppState> app = m_app;
    QList<model::GuildMemberInfo> members;
    if (app && !guildId.isEmpty())
        members = co_await app->guilds()->members(guildId);
    // An answer for a guild this column no longer shows is dropped.
    if (!self || seq != m_loadSeq)
        co_return;
    m_members = members;
    m_loading = false;
    layout();
}

// Rebuilds all rows from m_members and must follow each replacement of that list, as memberIndex
// would otherwise point at the wrong member. The whole model is reset because a presence change
// can move a member to the other group.
void GuildMembersModel::layout()
{
    if (m_loading)
        return;
    const auto snap = m_app ? m_app->guilds()->snapshot(m_guildId) : nullptr;
    QPointer<state::AppState> app = m_app;
    std::vector<MemberRow> rows = memberSections(
        m_members, snap.get(), [app](const QString &id) { return app && app->labels()->isUserOnline(id); },
        l10n::tr(QStringLiteral("В сети")), l10n::tr(QStringLiteral("Не в сети")));
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    emit rowsChanged();
}

int GuildMembersModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant GuildMembersModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const MemberRow &r = m_rows[size_t(index.row())];
    if (role == HeaderRole)
        return r.header;
    if (role == TitleRole)
        return r.title;
    // Header rows answer only the two roles above. This check has to come before memberIndex is
    // used, since the remaining roles need a member.
    if (r.header)
        return {};
    const model::GuildMemberInfo &m = m_members[r.memberIndex];
    switch (role) {
    case UserIdRole:
        return m.userId;
    case NameRole:
    case Qt::DisplayRole:
        return displayName(m);
    case AvatarUrlRole:
        return m.avatarUrl;
    case ColorRole: {
        const auto c = m_app ? m_app->guilds()->memberColor(m_guildId, m.roleIds) : std::nullopt;
        // With no colour the value is an invalid QVariant, which QML sees as undefined, so a
        // delegate can tell it from a real colour.
        return c ? QVariant(*c) : QVariant();
    }
    case OwnerRole:
        return m.owner;
    case TimedOutRole:
        // Compared with the clock at the moment of reading; the system clock stands in when there
        // is no app.
        return timedOut(m, m_app ? m_app->nowMs() : QDateTime::currentMSecsSinceEpoch());
    case DimmedRole:
        return r.dimmed;
    case OnlineRole:
        // A dimmed row reports false without asking the labels; for the others presence is looked
        // up at each read.
        return !r.dimmed && m_app && m_app->labels()->isUserOnline(m.userId);
    default:
        return {};
    }
}

QHash<int, QByteArray> GuildMembersModel::roleNames() const
{
    return {{HeaderRole, "header"}, {TitleRole, "title"}, {UserIdRole, "userId"}, {NameRole, "name"},
        {AvatarUrlRole, "avatarUrl"}, {ColorRole, "nameColor"}, {OwnerRole, "owner"}, {TimedOutRole, "timedOut"},
        {DimmedRole, "dimmed"}, {OnlineRole, "online"}};
}

// Gives an empty map for a header, a row number out of range or no app. The allowed actions follow
// from the user's own permissions and ownership and from whether the target owns the guild; "self"
// is reported apart and does not enter into memberMenu().
QVariantMap GuildMembersModel::menuFor(int row) const
{
    if (!m_app || row < 0 || row >= int(m_rows.size()) || m_rows[size_t(row)].header)
        return {};
    const model::GuildMemberInfo &m = m_members[m_rows[size_t(row)].memberIndex];
    state::GuildState *g = m_app->guilds();
    const MemberMenu menu = memberMenu(g->myGuildPerms(m_guildId), g->isOwner(m_guildId), m.owner);
    return {{dataKey("self"), m.userId == m_app->myUserId()}, {dataKey("name"), displayName(m)},
        {dataKey("userId"), m.userId}, {dataKey("timeout"), menu.timeout}, {dataKey("kick"), menu.kick},
        {dataKey("ban"), menu.ban}};
}

// Timeout, kick and ban share one coroutine. Each checks m_app first, because actThenReload() uses
// it at once without a test.
void GuildMembersModel::timeout(const QString &userId)
{
    if (m_app)
        state::detach(actThenReload(userId, MemberAction::Timeout), QStringLiteral("GuildState"));
}

void GuildMembersModel::kick(const QString &userId)
{
    if (m_app)
        state::detach(actThenReload(userId, MemberAction::Kick), QStringLiteral("GuildState"));
}

void GuildMembersModel::ban(const QString &userId)
{
    if (m_app)
        state::detach(actThenReload(userId, MemberAction::Ban), QStringLiteral("GuildState"));
}

// The rows hold the members as last fetched: after the change they are fetched again, so a removed member
// leaves the list and a timed-out one shows the clock.
QCoro::Task<> GuildMembersModel::actThenReload(QString userId, MemberAction action)
{
    QPointer self(this);
    QPointer<state::AppState> app = m_app;
    // The column may switch guilds during the request. This copy keeps the action on the guild it
    // began with, and the comparison afterwards skips the reload if another guild is on show.
    const QString guildId = m_guildId;
    state::GuildState *guilds = app->guilds();
    // 300000 ms is five minutes: with nowMs() at 1000000 the timeout ends at 1300000.
    if (action == MemberAction::Timeout)
        co_await guilds->timeoutMember(guildId, userId, app->nowMs() + 300000);
    else if (action == MemberAction::Kick)
        co_await guilds->kickMember(guildId, userId);
    else
        co_await guilds->banMember(guildId, userId);
    if (self && app && guildId == m_guildId)
        co_await reload(guildId);
}

// Unlike load(), this leaves the present rows in place until the answer is there, so the column
// does not go empty in between. Both draw on the same counter, so whichever started last is the
// one whose answer counts.
QCoro::Task<> GuildMembersModel::reload(QString guildId)
{
    const quint64 seq = ++m_loadSeq;
    QPointer self(this);
    QPointer<state::AppState> app = m_app;
    const QList<model::GuildMemberInfo> members = co_await app->guilds()->members(guildId);
    // No answer keeps the rows shown (a guild always has its owner).
    if (!self || seq != m_loadSeq || members.isEmpty())
        co_return;
    m_members = members;
    // A reload can overtake a load still in flight, whose answer is then dropped, so the mark is
    // cleared here as well; layout() would otherwise return early.
    m_loading = false;
    layout();
}

} // namespace guilds
