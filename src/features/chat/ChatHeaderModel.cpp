/*
 * Holds what the header of the open chat shows and passes its actions on to the application's
 * state objects. refresh() takes a fresh copy of the active chat and derives the subtitle,
 * presence and thread values from it; the getters then read that copy. setApp() connects the
 * sources of change to refresh(), with two filters in between: rowsChanged() for edits in the chat
 * list, and a check on message revisions. Actions do nothing without an app.
 */
#include "features/chat/ChatHeaderModel.h"

#include "l10n/L10n.h"
#include "state/StateContext.h"
#include "state/calls/CallSignals.h"
#include "state/chatlist/ChatListState.h"
#include "state/live/ChatLabels.h"
#include "state/live/LiveEventHandlers.h"
#include "state/messages/DiscussionState.h"
#include "state/messages/JumpState.h"
#include "state/messages/SavedTagsState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/OverlayState.h"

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
        m_links << connect(m_app->context(), &state::StateContext::onlineChanged, this, &ChatHeaderModel::refresh);
        m_links << connect(m_app, &state::AppState::msgsRevChanged, this, [this] {
            // A message revision matters here only when the header depends on the loaded messages:
            // a community without a known member count, or an open thread with its comment count.
            // Other chats skip the work.
            if (countsSenders() || m_thread)
                refresh();
        });
        m_links << connect(m_app->discussion(), &state::DiscussionState::changed, this, &ChatHeaderModel::refresh);
        m_links << connect(m_app->tags(), &state::SavedTagsState::tagsChanged, this, &ChatHeaderModel::refresh);
    }
    emit appChanged();
    refresh();
}

void ChatHeaderModel::refresh()
{
    if (!m_app)
        return;
    // The copy comes first, because the values below are all worked out from it.
    m_chat = m_app->nav()->activeChat();
    m_saved = m_chat.saved || m_app->chatList()->isSaved(m_chat.id);
    // While the service is not reached the header says so instead of a presence it cannot know.
    const bool connecting = !m_app->context()->online() && !m_chat.id.isEmpty();
    // The first match wins: connecting, then no subtitle for saved messages or when no chat is
    // open, then the usual line. Saved messages therefore also show the connecting text while
    // offline.
    const auto line = connecting         ? state::ChatLabels::connectingSubtitle()
        : m_saved || m_chat.id.isEmpty() ? state::ChatLabels::Subtitle{}
                                         : m_app->labels()->chatHeaderSubtitle(m_chat);
    m_subtitle = line.text;
    m_typing = line.typing;
    // The stored presence may be stale while offline, so it is not shown as online then.
    m_online = m_chat.online && !connecting;
    m_thread = !m_app->tags()->threadRootId().isEmpty();
    m_threadComments = m_thread ? m_app->tags()->threadCommentCount() : 0;
    emit changed();
}

QString ChatHeaderModel::threadCountLine(int comments)
{
    // Russian needs three noun forms, as used with 1, 2 and 5. Zero gets a sentence of its own
    // instead of a number.
    return comments > 0 ? state::ChatLabels::plural(
               comments, QStringLiteral("комментарий"), QStringLiteral("комментария"), QStringLiteral("комментариев"))
                        : l10n::tr(QStringLiteral("Пока нет комментариев"));
}

void ChatHeaderModel::closeThread()
{
    if (m_app && m_thread)
        m_app->discussion()->close();
}

void ChatHeaderModel::rowsChanged(const QModelIndex &from, const QModelIndex &to, const QList<int> &roles)
{
    using Role = state::ChatListModel::Role;
    // What only the row shows (its last message, counters, marks, draft, place in the list): a new message in
    // the open chat changes these and leaves the header as it is.
    static const QList<int> rowOnly{Role::PreviewRole, Role::PreviewLineRole, Role::TimeRole, Role::TimeUnixRole,
        Role::UnreadRole, Role::MentionCountRole, Role::MarksRole, Role::DraftRole, Role::DraftLineRole, Role::PinRole,
        Role::PinRankRole, Role::PeerReadSeqRole};
    // An empty role list means in Qt that anything may have changed, so it is never skipped. A
    // change of preview, time and unread count is skipped, but one further role outside the list
    // lets the whole change through.
    if (!m_app
        || (!roles.isEmpty() && std::all_of(roles.begin(), roles.end(), [](int r) { return rowOnly.contains(r); })))
        return;
    // Only a range that includes the open chat's row counts: with that row at 4, a change of rows
    // 2 to 5 refreshes and one of rows 5 to 7 does not.
    const int row = m_app->chatList()->model()->rowOf(m_app->nav()->active());
    if (row >= from.row() && row <= to.row())
        refresh();
}

// True for a guild, channel or group chat whose member count is not known, with zero or less read
// as unknown. It judges the copy from the last refresh().
bool ChatHeaderModel::countsSenders() const
{
    const bool counted = !m_chat.guildId.isEmpty() || m_chat.kind == QLatin1String("channel") || m_chat.group
        || m_chat.kind == QLatin1String("group");
    return counted && m_chat.memberCount <= 0 && !m_saved;
}

QString ChatHeaderModel::emojiStatus() const
{
    // The status belongs to a person, so communities and saved messages give an empty string even
    // if the chat carries one.
    const bool community = m_chat.group || m_chat.kind == QLatin1String("channel")
        || m_chat.kind == QLatin1String("group") || !m_chat.guildId.isEmpty();
    return community || m_saved ? QString() : m_chat.emojiStatus;
}

bool ChatHeaderModel::callsShown() const
{
    // Groups may be called; guild channels, plain channels, saved messages and chats with calls
    // disabled may not.
    return !m_chat.id.isEmpty() && !m_saved && !m_chat.isGuildChannel() && m_chat.kind != QStringLiteral("channel")
        && !m_chat.callsDisabled;
}

QString ChatHeaderModel::channelIcon() const
{
    if (m_chat.kind == QLatin1String("guild_news"))
        return QStringLiteral(
            "M3 11v3a1 1 0 0 0 1 1h2l5 4V6L6 10H4a1 1 0 0 0-1 1zM15 8a5 5 0 0 1 0 8M18 5a9 9 0 0 1 0 14");
    if (m_chat.kind == QLatin1String("guild_voice"))
        return QStringLiteral("M11 5 6 9H2v6h4l5 4V5zM15.5 8.5a5 5 0 0 1 0 7M19 5a10 10 0 0 1 0 14");
    // The results are SVG path data. This one is the fallback for each kind not matched above.
    return QStringLiteral("M4 9h16M4 15h16M10 3 8 21M16 3l-2 18");
}

void ChatHeaderModel::openTitle()
{
    if (!m_app || m_chat.id.isEmpty())
        return;
    // The order decides: guild channels open the member sheet before the group test is reached,
    // and a chat that is neither opens a profile only if it has a peer id.
    if (m_chat.isGuildChannel())
        m_app->guilds()->openMembersSheet();
    else if (m_chat.group || m_chat.kind == QLatin1String("channel") || m_chat.kind == QLatin1String("group"))
        m_app->admin()->openChatInfo(m_chat.id);
    else if (!m_chat.peerId.isEmpty())
        m_app->nav()->openProfile(m_chat.name, m_chat.peerId);
}

void ChatHeaderModel::toggleMembers()
{
    if (m_app)
        m_app->guilds()->toggleMemberList();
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

void ChatHeaderModel::call(bool video)
{
    // The rule is checked here again, so a call cannot start in a chat where callsShown() is
    // false, whatever asked for it.
    if (m_app && callsShown())
        m_app->calls()->startCall(m_chat.id, video);
}

} // namespace chat
