/*
 * Keeps a filtered snapshot of one chat's members as list rows. A change of app, chat or filter,
 * and the store's and app's own signals, all lead to reload, which builds the rows anew and swaps
 * them in with a model reset. data then answers from that snapshot without going back to the
 * store, so a change in the store shows only after the next reload.
 */
#include "features/admin/MemberListModel.h"

#include "state/admin/AdminRights.h"
#include "state/admin/AdminState.h"
#include "state/stores/ChatStore.h"

namespace admin {

MemberListModel::MemberListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

void MemberListModel::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    // The links go to two different objects, the store and the app. Both must be cut before the
    // switch, or the previous app would keep triggering reloads here.
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_app = app;
    if (m_app) {
        // A reloaded list or admin state (who may manage) rebuilds the rows.
        m_links << connect(m_app->chatStore(), &state::ChatStore::peopleUpdated, this, &MemberListModel::reload);
        m_links << connect(m_app, &state::AppState::chatsRevChanged, this, &MemberListModel::reload);
    }
    emit appChanged();
    reload();
}

void MemberListModel::setChatId(const QString &id)
{
    if (m_chatId == id)
        return;
    m_chatId = id;
    emit chatIdChanged();
    reload();
}

void MemberListModel::setFilter(const QString &filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    emit filterChanged();
    reload();
}

void MemberListModel::reload()
{
    // Stays empty without an app, a chat id or a loaded list, so the model is then cleared and
    // doesn't keep the old rows.
    std::vector<Row> rows;
    if (m_app && !m_chatId.isEmpty()) {
        const auto &lists = m_app->chatStore()->members();
        if (const auto it = lists.constFind(m_chatId); it != lists.cend()) {
            const model::Chat *chat = m_app->chatStore()->find(m_chatId);
            // A chat the store doesn't know gets a blank record with just its id, so the rights
            // check and ownerId below still have something to read.
            model::Chat record;
            if (chat)
                record = *chat;
            else
                record.id = m_chatId;
            const bool canManage = m_app->admin()->canIManage(record);
            const QString me = m_app->myUserId();
            rows.reserve(it->size());
            for (const model::ChatMember &m : *it) {
                const bool banned = m.role == QLatin1String("banned");
                // "admins" is defined by exclusion: whoever is neither a plain member nor banned
                // stays. Any filter value other than the two named here, such as the default
                // "all", keeps every row, banned ones included.
                if (m_filter == QLatin1String("banned")       ? !banned
                        : m_filter == QLatin1String("admins") ? (m.role == QLatin1String("member") || banned)
                                                              : false)
                    continue;
                // Whether the menu is offered is worked out once per row here, so a change of
                // rights needs a reload to show.
                rows.push_back({m, state::admin::memberMenuShown(canManage, m, record.ownerId, me)});
            }
        }
    }
    // Taken before the swap, as count reads m_rows.
    const int before = count();
    beginResetModel();
    // The rows must change between the begin and end calls, because views drop their old indexes
    // at the first and read the new rows at the second.
    m_rows = std::move(rows);
    endResetModel();
    if (count() != before)
        emit countChanged();
    // Sent even when the count is the same, since different people may now be in the list and
    // excludedFromPicker has to be read again.
    emit rebuilt();
}

QStringList MemberListModel::excludedFromPicker() const
{
    QStringList ids;
    ids.reserve(qsizetype(m_rows.size()) + 1);
    for (const Row &row : m_rows)
        ids << row.member.id;
    // The user's id is added without looking for it among the rows, so it can appear twice; that
    // does no harm in a list used for exclusion.
    ids << (m_app ? m_app->myUserId() : QString());
    return ids;
}

int MemberListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent must report zero rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MemberListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size()))
        return {};
    const Row &row = m_rows[size_t(index.row())];
    const model::ChatMember &m = row.member;
    switch (role) {
    case MemberIdRole:
        return m.id;
    case NameRole:
        return m.name;
    case InitialsRole:
        return m.initials;
    case GradientRole:
        return m.avatar.isEmpty() ? QStringLiteral("linear-gradient(135deg,#7C5CFF,#5B3BE8)") : m.avatar;
    case PhotoRole:
        return m.avatarUrl;
    case RoleRole:
        return m.role;
    case TitleRole:
        return m.adminTitle;
    case RestrictedRole:
        // The role gives only a yes or no: any value but 0 counts as restricted, and the stored
        // value itself isn't exposed.
        return m.restrictedUntil != 0;
    case MenuShownRole:
        return row.menuShown;
    default:
        return {};
    }
}

QHash<int, QByteArray> MemberListModel::roleNames() const
{
    // QML delegates reach the roles by these names, so a rename here must be matched there.
    static const QHash<int, QByteArray> names = {{MemberIdRole, "memberId"}, {NameRole, "name"},
        {InitialsRole, "initials"}, {GradientRole, "gradient"}, {PhotoRole, "photo"}, {RoleRole, "role"},
        {TitleRole, "title"}, {RestrictedRole, "restricted"}, {MenuShownRole, "menuShown"}};
    return names;
}

} // namespace admin
