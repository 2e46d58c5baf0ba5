/*
 * Holds the profile's media search text: a search stores it and signals even when the text is
 * unchanged, while clearing the session signals only if there was text.
 */
#include "state/chatlist/ChatInfoState.h"

#include "state/StateContext.h"
#include "state/stores/ChatStore.h"

namespace state {

ChatInfoState::ChatInfoState(StateContext &ctx, ChatStore &chats, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
{ }

void ChatInfoState::searchProfileMedia(const QString &text)
{
    m_profileMediaQuery = text;
    emit profileMediaQueryChanged();
}

void ChatInfoState::clearSession()
{
    if (!m_profileMediaQuery.isEmpty()) {
        m_profileMediaQuery.clear();
        emit profileMediaQueryChanged();
    }
}

} // namespace state
