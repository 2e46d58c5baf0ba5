#include "features/chat/ChatHeaderModel.h"

#include "state/ChatLabels.h"
#include "state/ChatListState.h"
#include "state/JumpState.h"
#include "state/LiveEventHandlers.h"
#include "state/NavigationState.h"
#include "state/OverlayState.h"

#include <algorithm>

namespace chat {

ChatHeaderModel::ChatHeaderModel(QObject *parent)
    : QObject(parent)
{ }

void ChatHeaderModel::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    m_links.clear();
    m_app = app;
    if (m_app) {
        state::ChatListModel *rows = m_app->chatList()->model();
        // What the header shows beyond the open chat's row: people and the members' presence.
        state::LiveEventHandlers *live = m_app->live();
        m_links << connect(live, &state::LiveEventHandlers::presenceChanged, this, &ChatHeaderModel::refresh);
        m_links << connect(live, &state::LiveEventHandlers::membershipChanged, this, &ChatHeaderModel::refresh);
        m_links << connect(m_app->nav(), &state::NavigationState::peopleChanged, this, &ChatHeaderModel::refresh);
        m_links << connect(m_app->nav(), &state::NavigationState::activeChanged, this, &ChatHeaderModel::refresh);
        m_links << connect(rows, &QAbstractItemModel::dataChanged, this, &ChatHeaderModel::rowsChanged);
        m_links << connect(rows, &QAbstractItemModel::rowsInserted, this, &ChatHeaderModel::refresh);
        m_links << connect(rows, &QAbstractItemModel::rowsRemoved, this, &ChatHeaderModel::refresh);
        m_links << connect(rows, &QAbstractItemModel::modelReset, this, &ChatHeaderModel::refresh);
        m_links << connect(m_app, &state::AppState::msgsRevChanged, this, [this] {
            if (countsSenders())
                refresh();
        });
    }
    emit appChanged();
    refresh();
}

void ChatHeaderModel::refresh()
{
    if (!m_app)
        return;
    m_chat = m_app->nav()->activeChat();
    m_saved = m_chat.saved || m_app->chatList()->isSaved(m_chat.id);
    const auto line
        = m_saved || m_chat.id.isEmpty() ? state::ChatLabels::Subtitle{} : m_app->labels()->chatHeaderSubtitle(m_chat);
    m_subtitle = line.text;
    m_typing = line.typing;
    m_online = m_chat.online;
    emit changed();
}

void ChatHeaderModel::rowsChanged(const QModelIndex &from, const QModelIndex &to, const QList<int> &roles)
{
    using Role = state::ChatListModel::Role;
    // What only the row shows (its last message, counters, marks, draft, place in the list): a new message in
    // the open chat changes these and leaves the header as it is.
    static const QList<int> rowOnly{Role::PreviewRole, Role::PreviewLineRole, Role::TimeRole, Role::TimeUnixRole,
        Role::UnreadRole, Role::MentionCountRole, Role::MarksRole, Role::DraftRole, Role::DraftLineRole, Role::PinRole,
        Role::PinRankRole, Role::PeerReadSeqRole};
    if (!m_app
        || (!roles.isEmpty() && std::all_of(roles.begin(), roles.end(), [](int r) { return rowOnly.contains(r); })))
        return;
    const int row = m_app->chatList()->model()->rowOf(m_app->nav()->active());
    if (row >= from.row() && row <= to.row())
        refresh();
}

bool ChatHeaderModel::countsSenders() const
{
    const bool counted = !m_chat.guildId.isEmpty() || m_chat.kind == QLatin1String("channel") || m_chat.group
        || m_chat.kind == QLatin1String("group");
    return counted && m_chat.memberCount <= 0 && !m_saved;
}

bool ChatHeaderModel::callsShown() const
{
    return !m_chat.id.isEmpty() && !m_saved && m_chat.kind != QStringLiteral("channel") && !m_chat.callsDisabled;
}

void ChatHeaderModel::openTitle()
{
    if (!m_app || m_chat.id.isEmpty())
        return;
    if (!m_chat.group && m_chat.kind.isEmpty() && !m_chat.peerId.isEmpty())
        m_app->nav()->openProfile(m_chat.name, m_chat.peerId);
}

void ChatHeaderModel::openSearch()
{
    if (m_app)
        m_app->jumps()->openChatSearch();
}

void ChatHeaderModel::openMenu(double x, double y)
{
    if (m_app && !m_chat.id.isEmpty())
        m_app->overlays()->openChatCtx(m_chat.id, x, y);
}

} // namespace chat
