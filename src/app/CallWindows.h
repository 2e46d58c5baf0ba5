#pragma once

#include "app/windows/WindowChannel.h"
#include "features/calls/CallSounds.h"
#include "features/calls/CallWindowChannel.h"
#include "features/calls/IncomingCall.h"
#include "state/calls/CallPorts.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace grpc {
class Channel;
}
namespace state {
class AppState;
}

namespace app {

class WindowFacility;
class WindowHost;

// Secondary windows of the facility as the call code reaches them: made shown, hidden, brought forward, and
// sent a method with a text argument over the window's own channel.
class FacilityWindows : public calls::CallWindowPort
{
public:
    explicit FacilityWindows(WindowFacility &facility);
    ~FacilityWindows() override;
    QCoro::Task<quint64> create(QString arguments) override;
    void hide(quint64 id) override;
    void focus(quint64 id) override;
    bool send(quint64 id, const QString &method, const QString &text) override;

private:
    QPointer<WindowFacility> m_facility;
    QHash<quint64, WindowChannel *> m_channels;
};

// The main window's calls: the call window's controller on "talvik_call", the incoming window's on
// "talvik_incoming", the window's call sounds, and the ports the application state's call signalling uses.
class MainCallWiring : public QObject, public state::CallWindowPort, public state::CallSoundPort
{
    Q_OBJECT
public:
    MainCallWiring(WindowFacility &facility, calls::CallSounds::Options sounds, QObject *parent = nullptr);
    ~MainCallWiring() override;

    // Hands the state its call ports; `token` gives the session token the call window receives in memory.
    void attach(state::AppState &app, std::function<QString()> token);

    void open(const state::CallWindowRequest &request, const QString &token) override;
    void end() override { m_controller.end(); }
    void close() override;
    void focus() override { m_controller.focus(); }
    void meta(quint32 argb) override { m_controller.meta(argb); }
    void admin(const QString &chatId, bool admin) override;

    void startOutgoingRing() override;
    void startIncomingRing() override;
    void stopRing() override;
    void playEnd() override;

    calls::CallWindowController &controller() { return m_controller; }
    calls::IncomingCallController &incoming() { return m_incoming; }

private:
    class IncomingPort;
    FacilityWindows m_windows;
    calls::CallWindowController m_controller;
    calls::IncomingCallController m_incoming;
    calls::CallSounds m_sounds;
    WindowChannel m_callChannel;
    WindowChannel m_incomingChannel;
    std::unique_ptr<IncomingPort> m_incomingPort;
    QPointer<state::AppState> m_app;
};

// The call window and the incoming-call window: entries of the facility ("callwin", "incoming"). The call
// window asks `channel` (the main window's service; the process-wide one when empty) for its room token.
using ServiceChannel = std::function<std::shared_ptr<grpc::Channel>()>;
void registerCallWindows(WindowFacility &facility, ServiceChannel channel = {});

} // namespace app
