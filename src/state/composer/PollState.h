#pragma once

#include "models/PollData.h"
#include "state/stores/HistoryMerge.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace state {

class ChatStore;
class ChatListState;
class ComposerState;
class MediaBackend;
class MessageStore;
class StateContext;

// Polls of the open chat: voting shown at once and rolled back when the service refuses it, adding an option,
// closing, posting a new poll, and the flag of the poll creator.
class PollState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(bool newPollOpen READ newPollOpen NOTIFY newPollOpenChanged)
public:
    PollState(StateContext &ctx, ChatStore &chats, MessageStore &msgs, ChatListState &chatList, ComposerState &composer,
        QObject *parent = nullptr);

    void setBackend(MediaBackend *backend) { m_backend = backend; }

    bool newPollOpen() const { return m_newPollOpen; }
    Q_INVOKABLE void openNewPoll();
    Q_INVOKABLE void closeNewPoll();

    // An empty choice retracts the vote.
    QCoro::Task<> votePoll(MessagePtr message, QStringList optionIds);
    QCoro::Task<> addPollOption(MessagePtr message, QString text);
    QCoro::Task<> closePollMsg(MessagePtr message);
    // Posts to the open chat; the answer's id is adopted, a refusal removes the message again.
    QCoro::Task<> sendPoll(model::PollData poll);

    // The same for views, by the message's place in the open chat.
    Q_INVOKABLE void vote(int index, const QStringList &optionIds);
    Q_INVOKABLE void addOption(int index, const QString &text);
    Q_INVOKABLE void closePoll(int index);

    void clearSession();

signals:
    void newPollOpenChanged();
    void pollsChanged();

private:
    MessagePtr openMessageAt(int index) const;
    void changed(const QString &chatId, const MessagePtr &message);

    StateContext &m_ctx;
    ChatStore &m_chats;
    MessageStore &m_msgs;
    ChatListState &m_chatList;
    ComposerState &m_composer;
    MediaBackend *m_backend = nullptr;
    bool m_newPollOpen = false;
    // Votes per message: a failed vote restores its snapshot only while no later vote was made.
    QHash<const model::Message *, quint64> m_voteVersion;
    quint64 m_session = 0;
};

} // namespace state
