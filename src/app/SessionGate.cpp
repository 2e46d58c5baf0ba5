/*
 * Turns the session status and the public-preview flag into the screen to show. The screen is
 * computed on each read and not stored, so both setters compare it before and after their change
 * and announce it only when it differs.
 */
#include "app/SessionGate.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace app {

namespace {
const char *const kProperty = "_zelmorSessionGate";
}

SessionGate::SessionGate(QObject *parent)
    : QObject(parent)
{ }

SessionGate *SessionGate::of(QQmlEngine *engine)
{
    if (auto *gate = engine->property(kProperty).value<SessionGate *>())
        return gate;
    auto *gate = new SessionGate(engine);
    // The property is only how of() finds the gate again; the engine owns it as its parent.
    engine->setProperty(kProperty, QVariant::fromValue(gate));
    return gate;
}

SessionGate *SessionGate::create(QQmlEngine *engine, QJSEngine *)
{
    SessionGate *gate = of(engine);
    QJSEngine::setObjectOwnership(gate, QJSEngine::CppOwnership);
    return gate;
}

SessionGate::Screen SessionGate::screenFor(Status status, bool publicPreview)
{
    switch (status) {
    case Status::Unknown:
        return Screen::Splash;
    case Status::SignedOut:
        return publicPreview ? Screen::PublicPreview : Screen::Gate;
    case Status::SignedIn:
        return Screen::Shell;
    case Status::AwaitingEmail:
    case Status::AwaitingTotp:
    case Status::PermanentlyBanned:
        return Screen::Gate;
    }
    // Reached only by a value outside the enumeration. With no default case, compilers can warn
    // about a status added later.
    return Screen::Splash;
}

SessionGate::GateScreen SessionGate::gateScreenFor(Status status)
{
    switch (status) {
    case Status::AwaitingTotp:
        return GateScreen::Totp;
    case Status::AwaitingEmail:
        return GateScreen::Email;
    case Status::PermanentlyBanned:
        return GateScreen::Banned;
    default:
        return GateScreen::SignIn;
    }
}

void SessionGate::setStatus(Status status)
{
    if (m_status == status)
        return;
    // Read before the assignment below. Going from AwaitingTotp to AwaitingEmail emits only
    // statusChanged, because both show the gate.
    const Screen before = screen();
    m_status = status;
    emit statusChanged();
    if (screen() != before)
        emit screenChanged();
}

void SessionGate::setWaiting(bool on)
{
    if (m_waiting == on)
        return;
    m_waiting = on;
    emit waitingChanged();
}

void SessionGate::setStatusIndex(int index)
{
    // The range is checked before the cast: 4 becomes SignedIn, while -1 and 6 become Unknown.
    setStatus(index >= 0 && index <= int(Status::PermanentlyBanned) ? Status(index) : Status::Unknown);
}

void SessionGate::setPublicPreview(bool on)
{
    if (m_publicPreview == on)
        return;
    const Screen before = screen();
    m_publicPreview = on;
    if (screen() != before)
        emit screenChanged();
}

} // namespace app
