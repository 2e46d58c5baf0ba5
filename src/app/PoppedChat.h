#pragma once

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace state {
class AppState;
class AuthController;
} // namespace state

namespace app {

// The pop-out window's view model: whether its own session is signed in, and the one chat it opens, once,
// as soon as its chat list holds it. The open chat of the main window is never touched.
class PoppedChat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pop-out window")
    Q_PROPERTY(QString chatId READ chatId CONSTANT)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(bool opened READ opened NOTIFY changed)
public:
    PoppedChat(state::AppState &app, state::AuthController *auth, QString chatId, QObject *parent = nullptr);

    const QString &chatId() const { return m_chatId; }
    bool signedIn() const;
    bool opened() const { return m_opened; }

    // The strip's close button.
    Q_INVOKABLE void close() { emit closeRequested(); }

signals:
    void changed();
    void closeRequested();

private:
    void tryOpen();

    QPointer<state::AppState> m_app;
    QPointer<state::AuthController> m_auth;
    QString m_chatId;
    bool m_opened = false;
};

} // namespace app
