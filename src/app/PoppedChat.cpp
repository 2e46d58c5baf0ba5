/*
 * Opens one given chat in the state it is handed, once, when the chat list can find it. tryOpen()
 * runs at construction and again on the list's signals, so a list loaded earlier or later works
 * alike.
 */
#include "app/PoppedChat.h"

#include "state/AppState.h"
#include "state/auth/AuthController.h"

namespace app {

PoppedChat::PoppedChat(state::AppState &app, state::AuthController *auth, QString chatId, QObject *parent)
    : QObject(parent)
    , m_app(&app)
    , m_auth(auth)
    , m_chatId(std::move(chatId))
{
    if (auth)
        connect(auth, &state::AuthController::changed, this, &PoppedChat::changed);
    connect(app.chatList(), &state::ChatListState::listChanged, this, &PoppedChat::tryOpen);
    connect(app.chatList(), &state::ChatListState::chatsLoadedChanged, this, &PoppedChat::tryOpen);
    tryOpen();
}

bool PoppedChat::signedIn() const
{
    return m_auth && m_auth->status() == state::AuthController::AuthStatus::SignedIn;
}

void PoppedChat::tryOpen()
{
    if (m_opened || !m_app || m_chatId.isEmpty() || !m_app->chatList()->find(m_chatId))
        return;
    // Set before the queued call, so further list signals cannot queue a second one; `opened` thus
    // turns true slightly before the chat opens.
    m_opened = true;
    // After the current turn: the list that told us may still be inside its change.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_app)
                m_app->nav()->openChat(m_chatId, false);
        },
        Qt::QueuedConnection);
    emit changed();
}

} // namespace app
