/*
 * Keeps the header's values in two separate groups, each with its own refresh and signal: identity
 * and texts, and the unread count. Signals of the app's states and of the inner desktop header
 * trigger the refreshes, which recompute from current state and emit only on a difference. The
 * actions pass to the app's states or to the desktop header and leave the stored values to the
 * next refresh.
 */
#include "features/mobilechat/MobileChatHeaderModel.h"

#include "features/sidebar/SidebarRules.h"
#include "state/calls/CallSignals.h"
#include "state/chatlist/ChatListState.h"
#include "state/guilds/GuildState.h"
#include "state/messages/DiscussionState.h"
#include "state/messages/JumpState.h"
#include "state/messages/SavedTagsState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/ChatListModel.h"

namespace mobilechat {

MobileChatHeaderModel::MobileChatHeaderModel(QObject *parent)
    : QObject(parent)
{
    // Made once here and not in setApp, because the desktop header lives as long as this object,
    // whichever app is set.
    connect(&m_desktop, &chat::ChatHeaderModel::changed, this, &MobileChatHeaderModel::refresh);
}

void MobileChatHeaderModel::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    m_links.clear();
    m_app = app;
    if (m_app) {
        m_links << connect(
            m_app->discussion(), &state::DiscussionState::changed, this, &MobileChatHeaderModel::refresh);
        m_links << connect(m_app->tags(), &state::SavedTagsState::tagsChanged, this, &MobileChatHeaderModel::refresh);
        // The thread's comment count follows its messages.
        m_links << connect(m_app, &state::AppState::msgsRevChanged, this, [this] {
            if (m_thread)
                refresh();
        });
        state::ChatListModel *rows = m_app->chatList()->model();
        // These two signals share one signature, so one loop can take both; the other model
        // signals differ and are connected singly.
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            m_links << connect(rows, signal, this, &MobileChatHeaderModel::refreshUnread);
        m_links << connect(rows, &QAbstractItemModel::dataChanged, this, &MobileChatHeaderModel::refreshUnread);
        m_links << connect(rows, &QAbstractItemModel::modelReset, this, &MobileChatHeaderModel::refreshUnread);
        m_links << connect(
            m_app->chatList(), &state::ChatListState::listChanged, this, &MobileChatHeaderModel::refreshUnread);
        m_links << connect(m_app->guilds(), &state::GuildState::changed, this, &MobileChatHeaderModel::refreshUnread);
        m_links << connect(
            m_app->nav(), &state::NavigationState::activeChanged, this, &MobileChatHeaderModel::refreshUnread);
    }
    // Must come before refresh(), which reads the saved flag, subtitle and typing from the desktop
    // header.
    m_desktop.setApp(app);
    emit appChanged();
    refresh();
    refreshUnread();
}

void MobileChatHeaderModel::refresh()
{
    if (!m_app)
        return;
    HeaderFacts facts;
    facts.chat = m_app->nav()->activeChat();
    facts.saved = m_desktop.saved();
    facts.thread = !m_app->tags()->threadRootId().isEmpty();
    facts.threadComments = facts.thread ? m_app->tags()->threadCommentCount() : 0;
    facts.subtitle = m_desktop.subtitle();
    facts.typing = m_desktop.typing();
    HeaderTexts texts = headerTexts(facts);
    // Compares the chat fields the getters expose, among others. A getter for a further field
    // needs it added here, or a change in that field alone would not reach the views.
    if (texts == m_texts && facts.thread == m_thread && facts.saved == m_saved && facts.chat.id == m_chat.id
        && facts.chat.av == m_chat.av && facts.chat.txt == m_chat.txt && facts.chat.avatarUrl == m_chat.avatarUrl
        && facts.chat.group == m_chat.group && facts.chat.peerId == m_chat.peerId)
        return;
    m_chat = facts.chat;
    m_texts = std::move(texts);
    m_thread = facts.thread;
    m_saved = facts.saved;
    emit changed();
}

void MobileChatHeaderModel::refreshUnread()
{
    if (!m_app)
        return;
    QList<model::GuildSnapshot> guilds;
    for (const model::Guild &g : m_app->guilds()->guilds())
        if (const auto snapshot = m_app->guilds()->snapshot(g.id))
            guilds << *snapshot;
    const auto rows = m_app->chatList()->chats();
    const std::vector<model::Chat> chats(rows.begin(), rows.end());
    // The namespace is needed because the member of the same name hides the free function. Capping
    // comes before the cast, so a sum such as 3,000,000,000, too large for int, becomes 1,000,000.
    const int unread = int(std::min<qint64>(
        mobilechat::unreadElsewhere(chats, m_app->chatList()->archivedChatIds(), guilds, m_app->nav()->active()),
        1'000'000));
    if (unread == m_unread)
        return;
    m_unread = unread;
    emit unreadChanged();
}

QString MobileChatHeaderModel::emojiGlyph() const
{
    return m_texts.emojiStatus.isEmpty() ? QString() : sidebar::rules::emojiStatusGlyph(m_texts.emojiStatus);
}

void MobileChatHeaderModel::closeThread()
{
    if (m_app && m_thread)
        m_app->discussion()->close();
}

// Does nothing in a thread, where the title shown is the thread's and not the chat's.
void MobileChatHeaderModel::openIdentity()
{
    if (m_app && !m_thread)
        m_desktop.openTitle();
}

void MobileChatHeaderModel::toggleSearch()
{
    if (!m_app)
        return;
    if (m_app->jumps()->inChatSearchOpen())
        m_app->jumps()->closeChatSearch();
    else
        m_app->jumps()->openChatSearch();
}

// Checks canCall() again, so a request from a thread or without a chat id starts nothing.
void MobileChatHeaderModel::call(bool video)
{
    if (m_app && canCall())
        m_app->calls()->startCall(m_chat.id, video);
}

} // namespace mobilechat
