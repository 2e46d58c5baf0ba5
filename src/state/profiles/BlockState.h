#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace state {

class ChatStore;
class ChatListState;
class StateContext;

// The users the user has blocked. Blocking shows at once and hides the direct chat with that user once the
// service agreed; a refusal takes the change back. Each toast tells what the service did.
class BlockState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QStringList blockedIds READ blockedIds NOTIFY blockedChanged)
public:
    // The service's list after the change, or none when it failed.
    using SetBlocked = std::function<QCoro::Task<std::optional<QStringList>>(QString userId, bool blocked)>;
    using ListBlocked = std::function<QCoro::Task<std::optional<QStringList>>()>;

    BlockState(StateContext &ctx, ChatStore &chats, ChatListState &chatList, QObject *parent = nullptr);

    void setCalls(SetBlocked set, ListBlocked list);
    QStringList blockedIds() const { return QStringList(m_blocked.begin(), m_blocked.end()); }
    Q_INVOKABLE bool isBlocked(const QString &userId) const { return m_blocked.contains(userId); }
    Q_INVOKABLE void blockUser(const QString &userId);
    Q_INVOKABLE void unblockUser(const QString &userId);
    QCoro::Task<> block(QString userId);
    QCoro::Task<> unblock(QString userId);
    QCoro::Task<> loadBlocked();
    void clearSession();

signals:
    void blockedChanged();

private:
    void replace(const QStringList &ids);

    StateContext &m_ctx;
    ChatStore &m_chats;
    ChatListState &m_chatList;
    SetBlocked m_set;
    ListBlocked m_list;
    QSet<QString> m_blocked;
    quint64 m_generation = 0;
};

} // namespace state
