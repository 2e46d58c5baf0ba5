#pragma once

#include "models/Chat.h"
#include "models/ChatAdminState.h"
#include "models/ChatMember.h"
#include "models/ReplyQuote.h"
#include "models/UserResult.h"
#include "state/stores/ChatListModel.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace state {

class StateContext;

// The chats of a window as records: the list with its model, the saved-messages chat, pinned quotes, which
// chat is open (with the draft and preview records of chats not in the list), and the people the open chats
// show (user cards, admin states, member lists). Topics read and change them here; the operations on them
// belong to the topics.
class ChatStore : public QObject
{
    Q_OBJECT
public:
    explicit ChatStore(StateContext &ctx, QObject *parent = nullptr);

    // The list.
    ChatListModel *model() { return &m_model; }
    ChatListModel::Rows chats() const { return m_model.chats(); }
    const model::Chat *find(const QString &id) const { return m_model.find(id); }
    bool modify(const QString &id, const std::function<void(model::Chat &)> &change);
    void setChats(const std::vector<model::Chat> &chats) { m_model.setChats(chats); }
    bool remove(const QString &id) { return m_model.removeChat(id); }
    void insertFront(const model::Chat &chat) { m_model.insertFront(chat); }
    bool moveToFront(const QString &id) { return m_model.moveToFront(id); }

    const QString &savedChatId() const { return m_savedChatId; }
    void setSavedChatId(const QString &id) { m_savedChatId = id; }
    bool isSaved(const QString &id) const { return !m_savedChatId.isEmpty() && id == m_savedChatId; }
    QHash<QString, model::ReplyQuote> &pinnedByChat() { return m_pinnedByChat; }
    const QHash<QString, model::ReplyQuote> &pinnedByChat() const { return m_pinnedByChat; }
    // Forgets the chat's pinned quote when it quotes one of `messageIds` (they are gone); true when it did.
    bool dropPinOf(const QString &chatId, const QSet<QString> &messageIds);

    // The open chat.
    const QString &active() const { return m_active; }
    void setActive(const QString &id);
    model::Chat activeChat() const;
    bool hasActiveChat() const;
    // The open chat shown on screen in a window in front.
    bool isViewingChat(const QString &chatId) const;
    // Where chats outside the list come from (guild channels); asked only for ids the list lacks.
    void setChannelSource(std::function<std::optional<model::Chat>(const QString &)> source)
    {
        m_channelSource = std::move(source);
    }
    std::optional<model::Chat> channel(const QString &id) const
    {
        return m_channelSource ? m_channelSource(id) : std::nullopt;
    }
    // The member count of a guild channel's guild, none while the guild is not in the cache.
    void setGuildMembersSource(std::function<std::optional<qint64>(const QString &channelId)> source)
    {
        m_guildMembersSource = std::move(source);
    }
    std::optional<qint64> guildMemberCount(const QString &channelId) const
    {
        return m_guildMembersSource ? m_guildMembersSource(channelId) : std::nullopt;
    }
    // A direct chat not in the list, made from its id ("dm_<a>_<b>") and the known user card.
    std::optional<model::Chat> syntheticDm(const QString &id) const;
    bool isDraftChat(const QString &id) const { return m_draftChat && m_draftChat->id == id; }
    const std::optional<model::Chat> &draftChat() const { return m_draftChat; }
    void setDraftChat(std::optional<model::Chat> chat) { m_draftChat = std::move(chat); }
    void clearDraftChat() { m_draftChat.reset(); }
    const std::optional<model::Chat> &previewChat() const { return m_previewChat; }
    void setPreviewChat(std::optional<model::Chat> chat) { m_previewChat = std::move(chat); }
    bool isPreviewingChat() const { return m_previewChat && m_previewChat->id == m_active; }
    // Changes the draft or preview chat when it has that id (flags of chats not in the list).
    void modifyActiveRecord(const QString &chatId, const std::function<void(model::Chat &)> &change);

    // People.
    QHash<QString, model::UserResult> &userCache() { return m_userCache; }
    const QHash<QString, model::UserResult> &userCache() const { return m_userCache; }
    QHash<QString, model::ChatAdminState> &adminStates() { return m_adminStates; }
    const QHash<QString, model::ChatAdminState> &adminStates() const { return m_adminStates; }
    QHash<QString, std::vector<model::ChatMember>> &members() { return m_members; }
    const QHash<QString, std::vector<model::ChatMember>> &members() const { return m_members; }
    // Whether a group's or channel's admin state is to be asked for: while unknown, and again while a
    // restriction stands (the service reports 0 once it has ended, and no event says so).
    bool wantsAdminState(const model::Chat &chat) const;
    // Tells listeners that a user card, an admin state or a member list changed.
    void peopleChanged() { emit peopleUpdated(); }

    // Sign-out: every record goes.
    void clear();

signals:
    // The open chat or its record changed (the navigation topic announces it).
    void activeChanged();
    void peopleUpdated();

private:
    StateContext &m_ctx;
    ChatListModel m_model;
    std::function<std::optional<model::Chat>(const QString &)> m_channelSource;
    std::function<std::optional<qint64>(const QString &)> m_guildMembersSource;
    QString m_savedChatId;
    QHash<QString, model::ReplyQuote> m_pinnedByChat;
    QString m_active;
    std::optional<model::Chat> m_draftChat;
    std::optional<model::Chat> m_previewChat;
    QHash<QString, model::UserResult> m_userCache;
    QHash<QString, model::ChatAdminState> m_adminStates;
    QHash<QString, std::vector<model::ChatMember>> m_members;
};

} // namespace state
