/*
 * Keeps a copy of one chat's record and the tail of its loaded history for the peek view, and
 * turns a tapped menu key into a call on the app's state objects. Setting the app or the chat id
 * ends in start(), which asks for the chat's preview and then fills both halves: refresh()
 * rebuilds the record, subtitle and menu, refreshRows() the messages. Later signals from the chat
 * list rerun the first, a new message revision the second. The getters and act() read the copied
 * record, so a tap acts on the chat as last refreshed.
 */
#include "features/mobilechat/MobileChatPeekModel.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/chatlist/ChatListState.h"
#include "state/composer/PostingRights.h"
#include "state/guilds/GuildState.h"
#include "state/live/ChatLabels.h"
#include "state/profiles/ProfileLookup.h"
#include "state/stores/ChatListModel.h"
#include "state/stores/HistoryState.h"

#include <QVariantMap>

namespace mobilechat {

namespace {

// The arguments are taken by value because the coroutine frame has to own them: the peek closes as
// the action starts, and references into its m_chat could dangle while the call is pending. The
// QPointer reads as null if the guild state has been destroyed before the body runs.
QCoro::Task<> deleteGuildChannel(QPointer<state::GuildState> guilds, QString guildId, QString channelId)
{
    if (guilds)
        co_await guilds->deleteChannel(guildId, channelId);
}

QCoro::Task<> leaveGuild(QPointer<state::GuildState> guilds, QString guildId)
{
    if (guilds)
        co_await guilds->leaveGuild(guildId);
}

} // namespace

MobileChatPeekModel::MobileChatPeekModel(QObject *parent)
    : QObject(parent)
{ }

void MobileChatPeekModel::setApp(state::AppState *app)
{
    if (m_app == app)
        return;
    m_links.clear();
    m_app = app;
    if (m_app) {
        // The peek follows every change: the preview's page arriving, the chat's flags after an action.
        m_links << connect(m_app, &state::AppState::msgsRevChanged, this, &MobileChatPeekModel::refreshRows);
        state::ChatListModel *chats = m_app->chatList()->model();
        m_links << connect(chats, &QAbstractItemModel::dataChanged, this, &MobileChatPeekModel::refresh);
        m_links << connect(chats, &QAbstractItemModel::rowsInserted, this, &MobileChatPeekModel::refresh);
        m_links << connect(chats, &QAbstractItemModel::rowsRemoved, this, &MobileChatPeekModel::refresh);
        m_links << connect(chats, &QAbstractItemModel::modelReset, this, &MobileChatPeekModel::refresh);
        m_links << connect(m_app->chatList(), &state::ChatListState::listChanged, this, &MobileChatPeekModel::refresh);
    }
    emit appChanged();
    start();
}

void MobileChatPeekModel::setChatId(const QString &id)
{
    if (m_chatId == id)
        return;
    m_chatId = id;
    emit chatIdChanged();
    start();
}

// The app and the chat id may be set in either order: the preview is requested only once both are
// there, while the refreshes run regardless and publish an empty peek until then.
void MobileChatPeekModel::start()
{
    if (m_app && !m_chatId.isEmpty())
        m_app->lookup()->openChatPreview(m_chatId);
    refresh();
    refreshRows();
}

void MobileChatPeekModel::refresh()
{
    model::Chat chat;
    if (m_app && !m_chatId.isEmpty())
        if (const model::Chat *found = m_app->chatList()->find(m_chatId))
            chat = *found;
    // Without an app, an id or a matching record this stores a default chat. Its empty id makes
    // known() false, leaves the menu empty and turns act() into a plain close.
    m_chat = chat;
    m_saved = m_app && !chat.id.isEmpty() && (chat.saved || m_app->chatList()->isSaved(chat.id));
    // The whole && chain is the condition of the ?:, so saved messages and an unknown chat both
    // get an empty subtitle.
    m_subtitle = m_app && !chat.id.isEmpty() && !m_saved ? m_app->labels()->chatHeaderSubtitle(chat).text : QString();
    m_actions.clear();
    if (m_app && !chat.id.isEmpty()) {
        PeekFacts facts;
        facts.chat = chat;
        facts.archived = m_app->chatList()->archivedChatIds().contains(chat.id);
        facts.owner = m_app->posting()->iAmOwnerOf(chat);
        m_actions = peekActions(facts);
    }
    emit changed();
}

void MobileChatPeekModel::refreshRows()
{
    state::MessageList shown;
    int first = 0;
    if (m_app && !m_chatId.isEmpty()) {
        if (const state::MessageList *all = m_app->history()->list(m_chatId)) {
            // With 100 loaded messages first is 70 and rows 70 to 99 are shown; with 12 it is
            // clamped from -18 to 0. The size is cast to int before subtracting, as an unsigned
            // size would wrap round instead of going negative.
            first = std::max(0, int(all->size()) - kShown);
            shown.assign(all->begin() + first, all->end());
        }
    }
    m_rows.show(m_chatId, shown);
    // Growing from 20 to 25 messages keeps the index at 0, so rowsChanged stays silent although
    // the rows differ.
    if (first != m_first) {
        m_first = first;
        emit rowsChanged();
    }
    emit changed(); // the empty text depends on whether rows exist
}

QString MobileChatPeekModel::emptyText() const
{
    if (m_rows.count() > 0)
        return {};
    return m_chat.prev.isEmpty() ? l10n::tr(QStringLiteral("Нет сообщений")) : m_chat.prev;
}

QVariantList MobileChatPeekModel::actions() const
{
    QVariantList out;
    for (const PeekAction &a : m_actions)
        out << QVariantMap{{QStringLiteral("key"), a.key}, {QStringLiteral("label"), l10n::tr(a.label)}};
    return out;
}

void MobileChatPeekModel::act(const QString &key)
{
    if (!m_app || m_chat.id.isEmpty()) {
        emit closeRequested();
        return;
    }
    const QString id = m_chat.id;
    // A guild channel lacking its guild's id can't be addressed through the guild state, so its
    // delete and leave take the chat list's path.
    const bool guildChannel = m_chat.isGuildChannel() && !m_chat.guildId.isEmpty();
    state::ChatListState *list = m_app->chatList();
    if (key == QLatin1String("open")) {
        // Opened while the peek still stands: closing it first may take its view away before the chat opens.
        emit openRequested(id);
        emit closeRequested();
        return;
    }
    // The peek closes as soon as the action has started; whatever it reports comes from the action itself.
    emit closeRequested();
    // For "delete" and "leave" the guild branch has to stand before the plain one with the same
    // key. Leaving from a guild channel leaves the whole guild, not just that channel. An unknown
    // key only closes the peek.
    if (key == QLatin1String("pin"))
        list->togglePinChat(id);
    else if (key == QLatin1String("mute"))
        list->toggleMuteChat(id);
    else if (key == QLatin1String("markUnread"))
        list->markUnread(id);
    else if (key == QLatin1String("archive"))
        list->archiveChat(id);
    else if (key == QLatin1String("unarchive"))
        list->unarchiveChat(id);
    else if (key == QLatin1String("delete") && guildChannel)
        state::detach(deleteGuildChannel(m_app->guilds(), m_chat.guildId, id), QStringLiteral("MobileChatPeek"));
    else if (key == QLatin1String("delete"))
        list->deleteChat(id);
    else if (key == QLatin1String("leave") && guildChannel)
        state::detach(leaveGuild(m_app->guilds(), m_chat.guildId), QStringLiteral("MobileChatPeek"));
    else if (key == QLatin1String("leave"))
        list->leaveChat(id);
}

} // namespace mobilechat
