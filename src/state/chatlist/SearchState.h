/*
 * Declares the search state that QML watches through one signal, searchChanged, with a version
 * number that rises each time. Text enters through setChatSearch, and results are read back
 * through plain getters that return references to the members, so their content changes with the
 * next search. The picks live apart from the results: restore loads them for the account, and
 * clearSession empties both.
 */
#pragma once

#include "models/Chat.h"
#include "models/GroupResult.h"
#include "models/MessageHit.h"
#include "models/UserResult.h"
#include "state/chatlist/VisibleChats.h"
#include "util/Clock.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <vector>

namespace state {

class ChatStore;
class HistoryState;
class ChatListState;
class StateContext;

// The sidebar search: local hits at every key, the service's users, public groups and messages once typing
// pauses, and the chats recently picked from the results.
class SearchState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QString sidebarQuery READ sidebarQuery WRITE setChatSearch NOTIFY searchChanged)
    Q_PROPERTY(quint64 searchVersion READ searchVersion NOTIFY searchChanged)
    Q_PROPERTY(bool usersLoading READ usersLoading NOTIFY searchChanged)
public:
    SearchState(
        StateContext &ctx, ChatStore &chats, HistoryState &history, ChatListState &chatList, QObject *parent = nullptr);

    const QString &sidebarQuery() const { return m_query; }
    quint64 searchVersion() const { return m_version; }
    bool usersLoading() const { return m_usersLoading; }
    const QList<model::Chat> &chatHits() const { return m_chatHits; }
    const QList<model::MessageHit> &messageHits() const { return m_messageHits; }
    const std::vector<model::UserResult> &userResults() const { return m_userResults; }
    const std::vector<model::GroupResult> &groupResults() const { return m_groupResults; }
    void clearUserResults();

    Q_INVOKABLE void setChatSearch(const QString &text);
    // Does nothing without a backend or with an empty q. The argument must be the trimmed text,
    // since it is compared with the trimmed query when the answer arrives.
    QCoro::Task<> runServerSearch(QString q);
    QCoro::Task<> searchGroups(QString text);
    QCoro::Task<> searchUsers(QString text);
    // The text without surrounding spaces and leading @ signs, as sent to the group search.
    static QString publicTagQuery(const QString &text);
    // Local message hits across every loaded history (chat-list order first), newest first per chat.
    QList<model::MessageHit> matchLocalMessages(const QString &query) const;
    QList<model::Chat> matchChats(const QString &query) const;

    // Recent picks.
    const QStringList &recentSearchIds() const { return m_recentIds; }
    // May hold more chats than recentSearchIds, because records outlive ids dropped by the limit.
    const QHash<QString, model::Chat> &recentChatsById() const { return m_recentChats; }
    Q_INVOKABLE void pushRecent(const QString &chatId);
    Q_INVOKABLE void removeRecent(const QString &chatId);
    std::vector<model::Chat> recentChats() const;
    std::vector<model::Chat> suggestedChats();

    void restore();
    void clearSession();

    // Milliseconds from the last change of the text to the service search.
    static constexpr int kDebounceMs = 150;
    static constexpr int kMaxRecent = 12;
    static constexpr int kMaxSuggested = 6;

    // The shown order the topic follows; set once by the composition.
    void setVisibleChats(VisibleChats *order) { m_order = order; }

signals:
    void searchChanged();

private:
    void raise();
    void persistRecents();

    // Not owned; suggestedChats returns nothing while it is null.
    VisibleChats *m_order = nullptr;
    StateContext &m_ctx;
    ChatStore &m_chats;
    HistoryState &m_history;
    ChatListState &m_chatList;
    // The text as typed, untrimmed; searches trim it before comparing.
    QString m_query;
    // Keeps rising across sessions; clearSession does not reset it.
    quint64 m_version = 0;
    bool m_usersLoading = false;
    QList<model::Chat> m_chatHits;
    // Local hits first, replaced by the merged list once the service answers.
    QList<model::MessageHit> m_messageHits;
    std::vector<model::UserResult> m_userResults;
    std::vector<model::GroupResult> m_groupResults;
    util::TimerHandle m_timer;
    QStringList m_recentIds;
    // Records by chat id, used for picks that the chat list does not hold.
    QHash<QString, model::Chat> m_recentChats;
    // Session number that lets a coroutine notice after its wait that clearSession has run.
    quint64 m_generation = 0;
};

} // namespace state
