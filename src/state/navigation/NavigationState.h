#pragma once

#include "models/Chat.h"
#include "models/ChatAdminState.h"
#include "models/ChatMember.h"
#include "models/UserResult.h"
#include "state/stores/ChatStore.h"
#include "state/stores/OverlayState.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace state {

class ChatStore;
class HistoryState;
class ChatListState;
class ComposerState;
class SearchState;
class OverlayState;
class StateContext;

// Which chat is open and what record stands for it, opening chats with their read bookkeeping and fetches,
// the draft switch between chats, the saved-messages chat, profiles and joins of previewed chats.
class NavigationState : public QObject, public OverlayOwner
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QString active READ active NOTIFY activeChanged)
    Q_PROPERTY(QString activeName READ activeName NOTIFY activeChanged)
    Q_PROPERTY(int unreadAtOpen READ unreadAtOpen NOTIFY activeChanged)
    Q_PROPERTY(QString modal READ modal NOTIFY overlaysChanged)
    Q_PROPERTY(bool drawerOpen READ drawerOpen NOTIFY overlaysChanged)
    Q_PROPERTY(bool joining READ joining NOTIFY overlaysChanged)
    // Raised by every opener of a chat; the narrow layout brings the chat to the front on each raise.
    Q_PROPERTY(quint64 mobileChatRequests READ mobileChatRequests NOTIFY mobileChatRequestsChanged)
public:
    NavigationState(StateContext &ctx, ChatStore &chats, HistoryState &history, ChatListState &chatList,
        ComposerState &composer, SearchState &search, OverlayState &overlays, QObject *parent = nullptr);

    const QString &active() const { return m_chats.active(); }
    QString activeName() const { return activeChat().name; }
    // The active-chat setter: saves the old chat's draft (and pushes it at once), loads the new one's.
    void setActive(const QString &id);
    Q_INVOKABLE void openChat(const QString &chatId, bool requestMobile = true);
    model::Chat activeChat() const { return m_chats.activeChat(); }
    bool hasActiveChat() const { return m_chats.hasActiveChat(); }
    std::optional<model::Chat> syntheticDm(const QString &id) const { return m_chats.syntheticDm(id); }
    bool isViewingChat(const QString &chatId) const { return m_chats.isViewingChat(chatId); }
    int unreadAtOpen() const { return m_unreadAtOpen; }

    // The open chat's records, kept in the chat store.
    bool isDraftChat(const QString &id) const { return m_chats.isDraftChat(id); }
    const std::optional<model::Chat> &draftChat() const { return m_chats.draftChat(); }
    void setDraftChat(std::optional<model::Chat> chat) { m_chats.setDraftChat(std::move(chat)); }
    void clearDraftChat() { m_chats.clearDraftChat(); }
    const std::optional<model::Chat> &previewChat() const { return m_chats.previewChat(); }
    void setPreviewChat(std::optional<model::Chat> chat) { m_chats.setPreviewChat(std::move(chat)); }
    bool isPreviewingChat() const { return m_chats.isPreviewingChat(); }
    void modifyActiveRecord(const QString &chatId, const std::function<void(model::Chat &)> &change)
    {
        m_chats.modifyActiveRecord(chatId, change);
    }

    QHash<QString, model::UserResult> &userCache() { return m_chats.userCache(); }
    const QHash<QString, model::UserResult> &userCache() const { return m_chats.userCache(); }
    QHash<QString, model::ChatAdminState> &adminStates() { return m_chats.adminStates(); }
    QHash<QString, std::vector<model::ChatMember>> &members() { return m_chats.members(); }
    const QHash<QString, std::vector<model::ChatMember>> &members() const { return m_chats.members(); }

    QCoro::Task<> openSavedMessages();
    Q_INVOKABLE void openProfile(const QString &name, const QString &userId);
    QCoro::Task<> fetchUser(QString userId);
    // A person's profile named by a link, which holds no more than an id: a person the service does not know
    // opens no profile, the toast "Пользователь не найден" says so.
    QCoro::Task<> openLinkedProfile(QString userId);
    QCoro::Task<> joinPreview();
    // Asks the administration to load a chat's admin state and its member list (they live there).
    void requestAdminState(const QString &chatId) { emit peopleWanted(chatId, true, false); }

    const QString &modal() const { return m_modal; }
    bool drawerOpen() const { return m_drawerOpen; }
    bool joining() const { return m_joining; }
    const std::optional<QString> &profileUserId() const { return m_profileUserId; }
    Q_INVOKABLE void openCompose();
    Q_INVOKABLE void openNewGroup();
    Q_INVOKABLE void openNewChannel();
    Q_INVOKABLE void closeModal();
    // Whether the open modal shows this chat (a direct chat's profile, `peerId` its other member).
    bool modalShowsChat(const QString &chatId, const QString &peerId) const;
    Q_INVOKABLE void openDrawer();
    // True when the drawer was open.
    Q_INVOKABLE bool closeDrawer();
    void closeCtx();
    quint64 mobileChatRequests() const { return m_mobileChatRequests; }
    void requestMobileChat()
    {
        ++m_mobileChatRequests;
        emit mobileChatRequestsChanged();
    }
    void showModal(const QString &kind);
    bool userRequested(const QString &userId) const { return m_userFetches.contains(userId); }

    void clearSession();

    // The modal dialog is an overlay of its own.
    bool overlayOpen(Overlay rank) const override;
    void closeOverlay(Overlay rank) override;

signals:
    // A user card, an admin state or a member list came in.
    void peopleChanged();
    // A chat opened (or a live event) needs its admin state and/or member list loaded.
    void peopleWanted(const QString &chatId, bool adminState, bool members);

    void activeChanged();
    void overlaysChanged();
    void mobileChatRequestsChanged();

private:
    StateContext &m_ctx;
    ChatStore &m_chats;
    HistoryState &m_history;
    ChatListState &m_chatList;
    ComposerState &m_composer;
    SearchState &m_search;
    OverlayState &m_overlays;
    bool m_joining = false;
    int m_unreadAtOpen = 0;
    QSet<QString> m_userFetches;
    QString m_modal;
    bool m_drawerOpen = false;
    std::optional<QString> m_profileUserId;
    quint64 m_mobileChatRequests = 0;
    quint64 m_generation = 0;
};

} // namespace state
