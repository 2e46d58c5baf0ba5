/*
 * Turns a wish to keep the screen on into asynchronous Inhibit and UnInhibit calls. m_held is the
 * wish, m_asking marks a request without an answer yet, and m_cookie is what the service granted.
 * The reply compares the grant with the wish as it stands by then.
 */
#include "services/desktop/ScreenAwake.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace services {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

} // namespace

ScreenAwake::ScreenAwake(QString reason, QObject *parent)
    : ScreenAwake(std::move(reason), QDBusConnection::sessionBus(), parent)
{ }

ScreenAwake::ScreenAwake(QString reason, QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_reason(std::move(reason))
    , m_bus(std::move(bus))
{ }

ScreenAwake::~ScreenAwake()
{
    m_held = false;
    release();
}

void ScreenAwake::setHeld(bool held)
{
    if (held == m_held)
        return;
    m_held = held;
    if (!held) {
        release();
        return;
    }
    // Letting go and holding again before the answer arrives sends no second Inhibit; the pending
    // reply finds m_held true and keeps its cookie.
    if (m_cookie || m_asking || !m_bus.isConnected())
        return;
    m_asking = true;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Inhibit"));
    const QString app = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("Zelmor Chat")
                                                                      : QCoreApplication::applicationName();
    call << app << m_reason;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        // Cleared on errors too, so that a later hold can ask again.
        m_asking = false;
        QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError())
            return;
        m_cookie = reply.value();
        emit cookieChanged();
        if (!m_held)
            release(); // let go while the answer was on its way
    });
}

void ScreenAwake::release()
{
    // Tests whether a cookie is present, not its value, so a cookie of 0 is released as well.
    if (!m_cookie)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("UnInhibit"));
    call << *m_cookie;
    m_bus.asyncCall(call);
    // Emptied before the signal, so listeners already read no cookie.
    m_cookie.reset();
    emit cookieChanged();
}

} // namespace services
