#include "features/chat/ChatHeaderModel.h"

#include "state/ChatLabels.h"
#include "state/ChatListState.h"
#include "state/JumpState.h"
#include "state/NavigationState.h"
#include "state/OverlayState.h"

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
        state::LiveEventHandlers *live = m_app->live();
        m_links << connect(live, &state::LiveEventHandlers::typingChanged, this, &ChatHeaderModel::refresh);
        m_links << connect(live, &state::LiveEventHandlers::presenceChanged, this, &ChatHeaderModel::refresh);
        m_links << connect(live, &state::LiveEventHandlers::membershipChanged, this, &ChatHeaderModel::refresh);
        m_links << connect(m_app->nav(), &state::NavigationState::peopleChanged, this, &ChatHeaderModel::refresh);
        m_links << connect(m_app->chatList(), &state::ChatListState::listChanged, this, &ChatHeaderModel::refresh);
        m_links << connect(m_app, &state::AppState::chatsRevChanged, this, &ChatHeaderModel::refresh);
        m_links << connect(m_app->nav(), &state::NavigationState::activeChanged, this, &ChatHeaderModel::refresh);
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
