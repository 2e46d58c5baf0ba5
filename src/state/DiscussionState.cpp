/*
 * Checks a request for a post's discussion, remembers it as one joined key and passes it on by
 * signal.
 */
#include "state/DiscussionState.h"

#include <QLoggingCategory>

namespace state {

Q_LOGGING_CATEGORY(lcDiscussion, "app.state.discussion")

DiscussionState::DiscussionState(QObject *parent)
    : QObject(parent)
{ }

void DiscussionState::openFor(const QString &chatId, const QString &postId)
{
    if (chatId.isEmpty() || postId.isEmpty())
        return;
    // Set before the signal, so a directly connected slot already reads the new key.
    m_lastOpened = chatId + QLatin1Char('/') + postId;
    qCInfo(lcDiscussion).noquote() << "[AppState] discussion of" << m_lastOpened << "waits for the thread view";
    emit openRequested(chatId, postId);
}

} // namespace state
