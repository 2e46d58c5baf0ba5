/*
 * Gives QML the open chat, the current dialog, the drawer and the join progress as notifying
 * properties, and gives other state classes plain accessors to the same data. Setters written
 * inline here, such as setDraftChat, setPreviewChat and requestMobileChat, emit nothing, so their
 * callers announce the change. The user, admin and member caches are filled by the fetch
 * coroutines and last until clearSession.
 */
#pragma once

#include "models/Chat.h"
#include "models/ChatAdminState.h"
#include "models/ChatMember.h"
#include "models/UserResult.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace state {

class AppState;

// Which chat is open and what record stands for it, opening chats with their read bookkeeping and fetches,
// the draft switch between chats, the saved-messages chat, profiles and joins of previewed chats.
class NavigationState : public QObject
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
public:
    explicit NavigationState(AppState &app);

    const QString &active() const { return m_active; }
    // Builds a whole Chat record on each read, and is empty when the active id resolves to
    // nothing.
    QString activeName() const { return activeChat().name; }
    // The active-chat setter: saves the old chat's draft (and pushes it at once), loads the new one's.
    void setActive(const QString &id);
    // With requestMobile set, the counter behind mobileChatRequests() also goes up.
    Q_INVOKABLE void openChat(const QString &chatId, bool requestMobile = true);
    model::Chat activeChat() const;
    bool hasActiveChat() const;
    // Gives nullopt for an id without the "dm_" prefix or when no peer can be worked out from it.
    std::optional<model::Chat> syntheticDm(const QString &id) const;
    bool isViewingChat(const QString &chatId) const;
    int unreadAtOpen() const { return m_unreadAtOpen; }

    bool isDraftChat(const QString &id) const { return m_draftChat && m_draftChat->id == id; }
    const std::optional<model::Chat> &draftChat() const { return m_draftChat; }
    void setDraftChat(std::optional<model::Chat> chat) { m_draftChat = std::move(chat); }
    void clearDraftChat() { m_draftChat.reset(); }
    const std::optional<model::Chat> &previewChat() const { return m_previewChat; }
    void setPreviewChat(std::optional<model::Chat> chat) { m_previewChat = std::move(chat); }
    bool isPreviewingChat() const { return m_previewChat && m_previewChat->id == m_active; }
    // Changes the draft or preview chat when it has that id (used for flags of chats not in the list).
    void modifyActiveRecord(const QString &chatId, const std::function<void(model::Chat &)> &change);

    // Writes through this reference emit no signal and leave m_userFetches alone, so openProfile
    // may still fetch a user added this way.
    QHash<QString, model::UserResult> &userCache() { return m_userCache; }
    const QHash<QString, model::UserResult> &userCache() const { return m_userCache; }
    QHash<QString, model::ChatAdminState> &adminStates() { return m_adminStates; }
    QHash<QString, std::vector<model::ChatMember>> &members() { return m_members; }
    const QHash<QString, std::vector<model::ChatMember>> &members() const { return m_members; }

    QCoro::Task<> openSavedMessages();
    Q_INVOKABLE void openProfile(const QString &name, const QString &userId);
    // The fetch coroutines take ids by value, because a reference could dangle once the caller
    // returns while they are suspended.
    QCoro::Task<> fetchUser(QString userId);
    QCoro::Task<> joinPreview();
    QCoro::Task<> fetchAdminState(QString chatId);
    QCoro::Task<> fetchMembers(QString chatId);

    const QString &modal() const { return m_modal; }
    bool drawerOpen() const { return m_drawerOpen; }
    bool joining() const { return m_joining; }
    const std::optional<QString> &profileUserId() const { return m_profileUserId; }
    Q_INVOKABLE void openCompose();
    Q_INVOKABLE void openNewGroup();
    Q_INVOKABLE void openNewChannel();
    Q_INVOKABLE void closeModal();
    Q_INVOKABLE void openDrawer();
    Q_INVOKABLE void closeDrawer();
    void closeCtx();
    // A growing counter rather than a flag, so two requests in a row are two different values;
    // clearSession does not reset it.
    quint64 mobileChatRequests() const { return m_mobileChatRequests; }
    void requestMobileChat() { ++m_mobileChatRequests; }
    void showModal(const QString &kind);
    // True while the request runs and after it has succeeded, false again after a failure.
    bool userRequested(const QString &userId) const { return m_userFetches.contains(userId); }

    void clearSession();

signals:
    void activeChanged();
    void overlaysChanged();
    void membersChanged(const QString &chatId);

private:
    // Also the QObject parent, so it owns this object.
    AppState &m_app;
    QString m_active;
    // Kept apart from the chat list; openChat drops it when another chat is opened.
    std::optional<model::Chat> m_draftChat;
    // Dropped by setActive as soon as another chat becomes active, and by joinPreview once the
    // join succeeds.
    std::optional<model::Chat> m_previewChat;
    bool m_joining = false;
    int m_unreadAtOpen = 0;
    QHash<QString, model::UserResult> m_userCache;
    QSet<QString> m_userFetches;
    QHash<QString, model::ChatAdminState> m_adminStates;
    QHash<QString, std::vector<model::ChatMember>> m_members;
    QString m_modal;
    bool m_drawerOpen = false;
    // Empty when a profile was opened by name without a user id.
    std::optional<QString> m_profileUserId;
    quint64 m_mobileChatRequests = 0;
    // Counts sessions; a fetch compares its copy with this after resuming to see whether
    // clearSession ran meanwhile.
    quint64 m_generation = 0;
};

} // namespace state
