/*
 * Declares the object that views and other states call to get from an id, handle or search result
 * to an open chat or profile. The invokable methods can be called from QML, while the coroutines
 * are for C++ callers. One signal, lookupChanged, announces the profile tab, the servers-tab
 * counter and the join tag together.
 */
#pragma once

#include "models/Chat.h"
#include "models/GroupResult.h"
#include "models/UserResult.h"
#include "state/stores/HistoryMerge.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace state {

class ChatStore;
class HistoryState;
class ChatListState;
class SearchState;
class JumpState;
class NavigationState;
class StateContext;

// Turns picks into an open chat or profile: search results, message hits, public groups, people, @handles,
// invite tags and forwarded origins; fills the user cache on demand, one request per user.
class ProfileLookup : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QString profileTab READ profileTab WRITE setProfileTab NOTIFY lookupChanged)
    Q_PROPERTY(quint64 mobileServersTabSeq READ mobileServersTabSeq NOTIFY lookupChanged)
    Q_PROPERTY(QString joinPreviewTag READ joinPreviewTag NOTIFY lookupChanged)
public:
    // The states are kept as references, so they must outlive this object.
    ProfileLookup(StateContext &ctx, ChatStore &chats, HistoryState &history, ChatListState &chatList,
        SearchState &search, JumpState &jumps, NavigationState &nav, QObject *parent = nullptr);

    Q_INVOKABLE void openChatFromSearch(const QString &chatId);
    Q_INVOKABLE void openChatAtMessage(const QString &chatId, const QString &messageId);
    void openGroupResult(const model::GroupResult &result);
    void openDmWithUser(const model::UserResult &user);
    bool isDraftActive() const;

    // The coroutines take their strings by value: a reference could dangle once the call is
    // suspended and the caller has gone on.
    QCoro::Task<> openProfileByHandle(QString handle);
    // True once a profile was opened.
    QCoro::Task<bool> tryOpenUserProfile(QString handle);
    QCoro::Task<> openJoinPreview(QString codeOrTag);
    Q_INVOKABLE void openForwardedOrigin(const QString &originId, const QString &originName);

    Q_INVOKABLE QString avatarUrlFor(const QString &userId);
    Q_INVOKABLE void ensureUser(const QString &userId);
    Q_INVOKABLE void requestMobileServersTab();
    quint64 mobileServersTabSeq() const { return m_serversTabSeq; }
    Q_INVOKABLE void openChatPreview(const QString &chatId);
    bool viewingOwnProfile() const;
    MessageList profileMsgs() const;
    const QString &profileTab() const { return m_profileTab; }
    void setProfileTab(const QString &tab);
    const QString &joinPreviewTag() const { return m_joinPreviewTag; }
    bool isGroup() const;

    void clearSession();

signals:
    void lookupChanged();

private:
    bool isOwnHandle(const QString &bare) const;
    const model::UserResult *cachedUserByHandle(const QString &bare) const;
    // Static and case-sensitive on the given handle, which must come lower-cased and without its
    // "@".
    static bool userHasHandle(const model::UserResult &user, const QString &bare);
    QCoro::Task<std::optional<model::UserResult>> findUserOnServer(QString bare);

    StateContext &m_ctx;
    ChatStore &m_chats;
    HistoryState &m_history;
    ChatListState &m_chatList;
    SearchState &m_search;
    JumpState &m_jumps;
    NavigationState &m_nav;
    QString m_profileTab = QStringLiteral("media");
    // Set just before the join preview is shown and cleared at sign-out.
    QString m_joinPreviewTag;
    // Grows with each request and is not reset at sign-out; a change of value is the message.
    quint64 m_serversTabSeq = 0;
    // Session number compared after each wait on the service in the handle lookups.
    quint64 m_generation = 0;
};

} // namespace state
