#pragma once

#include "models/Chat.h"
#include "models/Message.h"
#include "services/ServiceResults.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace state {

class ChatStore;
class ComposerState;
class GuildBackend;
class MessageStore;
class NavigationState;
class SavedTagsState;
class StateContext;

// The comment threads of channel posts: which discussion group and root message hold each post's comments,
// the counts and recent commenters the comments bar shows, and the open thread (the group becomes the
// active chat with the thread's messages merged in; what the user sends there answers the root).
class DiscussionState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(QString openThreadRootId READ openThreadRootId NOTIFY changed)
    Q_PROPERTY(QString returnChatId READ returnChatIdText NOTIFY changed)
public:
    DiscussionState(StateContext &ctx, ChatStore &chats, MessageStore &msgs, NavigationState &nav,
        ComposerState &composer, SavedTagsState &tags, QObject *parent = nullptr);

    void setBackend(GuildBackend *backend) { m_backend = backend; }

    static QString key(const QString &chatId, const QString &postId) { return chatId + u'|' + postId; }
    static bool commentsAvailable(const model::Chat &chat, const model::Message &message);
    int countFor(const model::Chat &chat, const model::Message &message);
    QStringList recentAvatarsFor(const QString &chatId, const QString &postId) const;
    // Starts finding the post's discussion in the background; one lookup per post at a time.
    void ensureResolved(const model::Chat &chat, const model::Message &message);

    // Opens the comment thread of a channel post.
    Q_INVOKABLE void openFor(const QString &chatId, const QString &postId);
    QCoro::Task<> open(QString chatId, QString postId);
    // Back to the channel the thread was opened from.
    Q_INVOKABLE void close();
    void applyCountEnvelope(const QString &chatId, const QString &postId, int count);

    const QString &openThreadRootId() const { return m_openThreadRootId; }
    const QString &threadGroupId() const { return m_threadGroupId; }
    QString returnChatIdText() const { return m_returnChatId.value_or(QString()); }
    bool isResolving(const QString &chatId, const QString &postId) const
    {
        return m_resolving.contains(key(chatId, postId));
    }
    const QHash<QString, services::DiscussionInfo> &resolved() const { return m_resolved; }
    // The last discussion asked for, as "<chat>/<post>".
    const QString &lastOpened() const { return m_lastOpened; }

    void clear();

signals:
    void changed();
    void openRequested(const QString &chatId, const QString &postId);

private:
    void setThreadRoot(const QString &groupId, const QString &rootId);
    QCoro::Task<> resolve(QString chatId, QString postId);

    StateContext &m_ctx;
    ChatStore &m_chats;
    MessageStore &m_msgs;
    NavigationState &m_nav;
    ComposerState &m_composer;
    SavedTagsState &m_tags;
    GuildBackend *m_backend = nullptr;
    QHash<QString, services::DiscussionInfo> m_resolved;
    QHash<QString, int> m_counts;
    QHash<QString, QStringList> m_avatars;
    QSet<QString> m_resolving;
    std::optional<QString> m_returnChatId;
    QString m_openThreadRootId;
    QString m_threadGroupId;
    QString m_lastOpened;
    quint64 m_generation = 0;
};

} // namespace state
