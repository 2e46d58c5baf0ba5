/*
 * Turns the active guild's snapshot into a flat list of category and channel rows for QML. The
 * guild and voice states signal a change, refresh rebuilds the rows and rights from scratch,
 * compares them with the stored ones and emits the smallest fitting set of model signals. User
 * actions go the other way: they are passed to GuildState and leave m_rows untouched, so the list
 * changes when the state reports back. The cached rights feed both the draggable role and the
 * guild menu.
 */
#include "MobileGuildsChannelModel.h"

#include "MobilePagesRules.h"
#include "state/Detach.h"
#include "state/guilds/GuildState.h"
#include "state/guilds/GuildVoice.h"

namespace mobile {

MobileGuildsChannelModel::MobileGuildsChannelModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void MobileGuildsChannelModel::setApp(state::AppState *app)
{
    if (app == m_app)
        return;
    // The old app's signals are cut before m_app is replaced, since the senders are reached
    // through it. Otherwise a guild change in the old app would still trigger refresh.
    if (m_app) {
        disconnect(m_app->guilds(), nullptr, this, nullptr);
        if (state::GuildVoice *voice = state::GuildVoice::of(m_app->guilds()))
            disconnect(voice, nullptr, this, nullptr);
    }
    m_app = app;
    if (m_app) {
        connect(m_app->guilds(), &state::GuildState::changed, this, &MobileGuildsChannelModel::refresh);
        if (state::GuildVoice *voice = state::GuildVoice::of(m_app->guilds()))
            connect(voice, &state::GuildVoice::changed, this, &MobileGuildsChannelModel::refresh);
    }
    // The rows and guild fields are rebuilt before appChanged goes out, so its handlers already
    // read the new app's data.
    refresh();
    emit appChanged();
}

void MobileGuildsChannelModel::setReorderMode(bool on)
{
    if (on == m_reorderMode)
        return;
    // The flag is set before the signal because views answer dataChanged by reading DraggableRole,
    // which depends on it. The empty check avoids a range ending at row -1.
    m_reorderMode = on;
    if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {DraggableRole});
    emit reorderModeChanged();
}

// Builds the new state in locals first, then publishes it. Without an app or an active guild the
// locals keep their empty defaults, which clears the rows and makes hasGuild false.
void MobileGuildsChannelModel::refresh()
{
    std::vector<Row> rows;
    QString guildId, guildName;
    bool manage = false, owner = false, invite = false, roles = false, manageGuild = false, any = false;
    if (m_app) {
        state::GuildState *g = m_app->guilds();
        any = !g->guilds().isEmpty();
        if (const auto snap = g->activeSnapshot()) {
            guildId = snap->guild.id;
            guildName = snap->guild.name;
            manage = g->canManage(guildId);
            owner = g->isOwner(guildId);
            invite = g->canInvite(guildId);
            roles = g->canManageRoles(guildId);
            manageGuild = g->canManageGuild(guildId);
            state::GuildVoice *voice = state::GuildVoice::of(g);
            const auto occupied = [voice](const QString &id) { return voice && voice->count(id) > 0; };
            // Holds the category last passed in the loop. The rows [a, category C folded, b] get
            // the groups "", "" and C, and only b is marked inCollapsed; channels ahead of the
            // first category thus belong to the group "".
            QString group;
            bool folded = false;
            for (guilds::SidebarRow &r : guilds::sidebarRows(*snap, g->collapsed().value(guildId), occupied)) {
                if (r.kind == guilds::SidebarRow::Category) {
                    // The id and the folded flag are read before the row is moved away in the push
                    // below.
                    group = r.id;
                    folded = r.collapsed;
                    rows.push_back({std::move(r), QString(), false});
                    continue;
                }
                rows.push_back({std::move(r), group, folded});
            }
        }
    }
    // Compared before the members are overwritten. The members are then set ahead of any model
    // signal, because data() reads m_mayManage while views react.
    const bool guildFieldsChanged = any != m_anyGuild || guildId != m_guildId || guildName != m_guildName
        || manage != m_mayManage || owner != m_owner || invite != m_canInvite || roles != m_canManageRoles
        || manageGuild != m_canManageGuild;
    m_anyGuild = any;
    m_guildId = guildId;
    m_guildName = guildName;
    m_mayManage = manage;
    m_owner = owner;
    m_canInvite = invite;
    m_canManageRoles = roles;
    m_canManageGuild = manageGuild;

    // Same ids and kinds in the same order mean the rows can be updated in place; an added,
    // removed or moved row leads to a reset. The size test must come first, as this form of
    // std::equal reads as many stored rows as there are new ones.
    const bool sameShape = rows.size() == m_rows.size()
        && std::equal(rows.begin(), rows.end(), m_rows.begin(),
            [](const Row &a, const Row &b) { return a.row.id == b.row.id && a.row.kind == b.row.kind; });
    if (!sameShape) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    } else {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i] == m_rows[i])
                continue;
            m_rows[i] = std::move(rows[i]);
            // No role list means all roles may have changed. A new badge on one channel therefore
            // refreshes that one row and leaves the others alone.
            emit dataChanged(index(int(i)), index(int(i)));
        }
        if (guildFieldsChanged && !m_rows.empty()) // the manage right decides which rows may be dragged
            emit dataChanged(index(0), index(int(m_rows.size()) - 1), {DraggableRole});
    }
    // Sent last, so handlers find the fields and the rows already in step.
    if (guildFieldsChanged)
        emit guildChanged();
}

// Reorder mode alone is not enough: the right to manage is checked on each call, so losing it
// stops dragging while the mode is still on. Rows of a folded category are excluded because
// groupIds sees just the listed rows and could give a partial order.
bool MobileGuildsChannelModel::draggable(const Row &r) const
{
    return m_reorderMode && m_mayManage && r.row.kind != guilds::SidebarRow::Category && !r.inCollapsed;
}

QStringList MobileGuildsChannelModel::groupIds(const QString &group) const
{
    QStringList ids;
    for (const Row &r : m_rows)
        if (r.row.kind != guilds::SidebarRow::Category && r.group == group)
            ids << r.row.id;
    return ids;
}

int MobileGuildsChannelModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MobileGuildsChannelModel::data(const QModelIndex &index, int role) const
{
    // Rejects an invalid index, a row out of range or an index with a parent, so the access to
    // m_rows below stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &r = m_rows[size_t(index.row())];
    switch (role) {
    case KindRole:
        return r.row.kind == guilds::SidebarRow::Category ? QStringLiteral("category")
            : r.row.kind == guilds::SidebarRow::Voice     ? QStringLiteral("voice")
                                                          : QStringLiteral("channel");
    case RowIdRole:
        return r.row.id;
    case NameRole:
    case Qt::DisplayRole:
        return r.row.name;
    case ChannelKindRole:
        return r.row.channelKind;
    case CollapsedRole:
        return r.row.collapsed;
    case BadgeRole:
        return guilds::badgeText(guilds::channelBadge(r.row));
    case UnreadRole:
        return r.row.unread >= 1 && !r.row.muted;
    case GroupRole:
        return r.group;
    case DraggableRole:
        return draggable(r);
    default:
        return {};
    }
}

QHash<int, QByteArray> MobileGuildsChannelModel::roleNames() const
{
    // QML delegates bind to these names, so renaming one breaks them. A new role needs an entry
    // here as well as a case in data().
    return {{KindRole, "kind"}, {RowIdRole, "rowId"}, {NameRole, "name"}, {ChannelKindRole, "channelKind"},
        {CollapsedRole, "collapsed"}, {BadgeRole, "badge"}, {UnreadRole, "unread"}, {GroupRole, "group"},
        {DraggableRole, "draggable"}};
}

void MobileGuildsChannelModel::showGuild(const QString &guildId)
{
    if (m_app && !guildId.isEmpty())
        state::detach(m_app->guilds()->openGuild(guildId, false), QStringLiteral("GuildState"));
}

void MobileGuildsChannelModel::toggleCategory(const QString &categoryId)
{
    if (m_app && hasGuild())
        m_app->guilds()->toggleCatCollapsed(m_guildId, categoryId);
}

void MobileGuildsChannelModel::openChannel(const QString &channelId)
{
    if (m_app)
        m_app->guilds()->openChannel(channelId);
}

// Accepts a drop only between two draggable rows of the same group, so a channel can't change its
// category this way. The stored rows are not touched; true means the request was started, not that
// it has succeeded.
bool MobileGuildsChannelModel::dropRow(int fromRow, int targetRow, bool below)
{
    const int n = int(m_rows.size());
    if (!m_app || fromRow < 0 || fromRow >= n || targetRow < 0 || targetRow >= n)
        return false;
    const Row &from = m_rows[size_t(fromRow)];
    const Row &target = m_rows[size_t(targetRow)];
    if (!draggable(from) || !draggable(target) || from.group != target.group)
        return false;
    const QStringList ids = groupIds(from.group);
    // A gap position counted with the dragged row still in the list: in [a, b, c] a drop above b
    // gives 1, below b gives 2.
    const int to = int(ids.indexOf(target.row.id)) + (below ? 1 : 0);
    const QStringList next = reorderedIds(ids, int(ids.indexOf(from.row.id)), to);
    // A drop that leaves the order as it was sends no request.
    if (next == ids)
        return false;
    state::detach(m_app->guilds()->reorderChannels(m_guildId, from.group, next), QStringLiteral("GuildState"));
    return true;
}

// Built from the rights cached by refresh, hence the property's guildChanged notification. The
// keys given out here come back to runMenuEntry.
QVariantList MobileGuildsChannelModel::menuEntries() const
{
    QVariantList out;
    if (!hasGuild())
        return out;
    GuildMenuRights rights;
    rights.canInvite = m_canInvite;
    rights.canManage = m_mayManage;
    rights.canManageRoles = m_canManageRoles;
    rights.canManageGuild = m_canManageGuild;
    rights.owner = m_owner;
    rights.reorderOffered = m_mayManage;
    for (const GuildMenuEntry &e : guildMenuEntries(rights))
        out << QVariantMap{{QStringLiteral("key"), e.key}, {QStringLiteral("label"), e.label},
            {QStringLiteral("tone"),
                e.tone == GuildMenuEntry::Tone::Accent       ? QStringLiteral("accent")
                    : e.tone == GuildMenuEntry::Tone::Danger ? QStringLiteral("danger")
                                                             : QStringLiteral("plain")}};
    return out;
}

void MobileGuildsChannelModel::runMenuEntry(const QString &key)
{
    if (!m_app || !hasGuild())
        return;
    state::GuildState *g = m_app->guilds();
    const QString id = m_guildId; // an entry may drop the guild, and with it these fields
    if (key == QLatin1String("invite")) {
        const model::Guild *guild = g->guildById(id);
        // The guild may not be found by its id; the tag is then sent empty.
        emit inviteRequested(id, m_guildName, guild ? guild->username : QString());
    } else if (key == QLatin1String("members"))
        g->openMembersSheet();
    else if (key == QLatin1String("settings"))
        g->openSettings(id);
    else if (key == QLatin1String("icon"))
        emit iconRequested(id);
    else if (key == QLatin1String("channel"))
        emit createChannelRequested(id);
    else if (key == QLatin1String("category"))
        emit createCategoryRequested(id);
    else if (key == QLatin1String("reorder"))
        setReorderMode(m_mayManage);
    else if (key == QLatin1String("delete"))
        g->deleteGuildLater(id);
    else if (key == QLatin1String("leave"))
        g->leaveGuildLater(id);
    else if (key == QLatin1String("archive"))
        g->archiveGuild(id);
}

} // namespace mobile
