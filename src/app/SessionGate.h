#pragma once

#include <QObject>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;

namespace app {

// Chooses the screen of the main window from the session status. Whatever owns the session feeds the
// status in (setStatus); until then it is unknown, which shows the splash.
class SessionGate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Status status READ status WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(bool publicPreview READ publicPreview WRITE setPublicPreview NOTIFY screenChanged)
    Q_PROPERTY(Screen screen READ screen NOTIFY screenChanged)
    Q_PROPERTY(GateScreen gateScreen READ gateScreen NOTIFY statusChanged)
    // The stored session waits for the service to be reached: the splash says so.
    Q_PROPERTY(bool waiting READ waiting WRITE setWaiting NOTIFY waitingChanged)
public:
    // The session status values in their declaration order (indexes 0 to 5).
    enum class Status { Unknown, SignedOut, AwaitingTotp, AwaitingEmail, SignedIn, PermanentlyBanned };
    Q_ENUM(Status)
    enum class Screen { Splash, PublicPreview, Gate, Shell };
    Q_ENUM(Screen)
    // What the signed-out gate shows.
    enum class GateScreen { SignIn, Totp, Email, Banned };
    Q_ENUM(GateScreen)

    explicit SessionGate(QObject *parent); // no default: QML must use create()
    static SessionGate *of(QQmlEngine *engine);
    static SessionGate *create(QQmlEngine *engine, QJSEngine *);

    static Screen screenFor(Status status, bool publicPreview);
    static GateScreen gateScreenFor(Status status);

    Status status() const { return m_status; }
    void setStatus(Status status);
    // From an index of the status enumeration (0..5); anything else counts as unknown.
    void setStatusIndex(int index);
    bool waiting() const { return m_waiting; }
    void setWaiting(bool on);
    bool publicPreview() const { return m_publicPreview; }
    void setPublicPreview(bool on);
    Screen screen() const { return screenFor(m_status, m_publicPreview); }
    GateScreen gateScreen() const { return gateScreenFor(m_status); }

signals:
    void statusChanged();
    void screenChanged();
    void waitingChanged();

private:
    Status m_status = Status::Unknown;
    bool m_publicPreview = false;
    bool m_waiting = false;
};

} // namespace app
