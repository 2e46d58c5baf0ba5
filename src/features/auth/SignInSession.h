#pragma once

#include "features/auth/AuthSignInState.h"
#include "features/auth/ChallengeState.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQmlIntegration>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace state {
class AuthController;
}

namespace auth {

class ControllerBackend;
class MotionBeat;

// The window's sign-in card state: one card while the sign-in screen is up, kept across a switch between
// the wide and the narrow frame, and made anew each time the screen comes back.
class SignInSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(auth::AuthSignInState *card READ card NOTIFY cardChanged)
    Q_PROPERTY(auth::ChallengeState *challenge READ challenge NOTIFY challengeChanged)
public:
    explicit SignInSession(QObject *parent); // no default: QML must use create()
    static SignInSession *of(QQmlEngine *engine);
    static SignInSession *create(QQmlEngine *engine, QJSEngine *);

    // The window's session; `toast` shows a text in its toast line. Without one the card stays inert.
    void setController(state::AuthController *auth, std::function<void(const QString &)> toast);
    // Any other backend (tests); the session does not own it.
    void setBackend(SignInBackend *backend);
    // The clock of every new card and of the beat (tests).
    void setClock(util::Clock *clock);
    util::Clock *clock() const { return m_clock ? m_clock : &util::Clock::system(); }
    // The one beat the window's periodic sign-in animations move on.
    MotionBeat *beat();

    AuthSignInState *card() const { return m_card; }
    // The sign-in screen came on screen: a fresh card.
    Q_INVOKABLE void open();

    ChallengeState *challenge() const { return m_challenge; }
    // A challenge screen came on screen: a fresh challenge state of that kind.
    Q_INVOKABLE void openChallenge(auth::ChallengeState::Kind kind);

    // The look of the avatar picker for a typed name: [from, to] of its gradient, and the initial.
    Q_INVOKABLE static QStringList avatarColors(const QString &name);
    Q_INVOKABLE static QString avatarInitial(const QString &name);
    // Opens an address of the auth screens in the system browser, only when it passes the external-address
    // filter; a refused or failed launch is ignored.
    Q_INVOKABLE bool openExternal(const QString &address);
    // How addresses are opened (tests); the default asks the desktop.
    void setOpener(std::function<bool(const QUrl &)> opener) { m_opener = std::move(opener); }

signals:
    void cardChanged();
    void challengeChanged();

private:
    ControllerBackend *m_own = nullptr;
    SignInBackend *m_backend = nullptr;
    AuthSignInState *m_card = nullptr;
    ChallengeState *m_challenge = nullptr;
    util::Clock *m_clock = nullptr;
    MotionBeat *m_beat = nullptr;
    std::function<bool(const QUrl &)> m_opener;
};

} // namespace auth
