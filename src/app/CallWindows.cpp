/*
 * Connects the call logic to its windows, from both ends. On the main window's side MainCallWiring
 * serves as the state's call ports and passes each request to controllers, which reach the windows
 * through FacilityWindows. On the other side the entries set by registerCallWindows build an owner
 * object under the window's host, wire it up and load the view. The two ends exchange a method
 * name and one text: a window listens on a channel named after its id and replies on a channel
 * shared by its kind.
 */
#include "app/CallWindows.h"

#include "app/windows/FullChatWindow.h"
#include "app/windows/WindowControls.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "features/calls/CallDevices.h"
#include "features/calls/CallPalette.h"
#include "features/calls/CallScreenModel.h"
#include "features/calls/CallSharing.h"
#include "features/calls/CallWindowHost.h"
#include "features/calls/LiveKitRoom.h"
#include "l10n/L10n.h"
#include "services/CallModeration.h"
#include "services/CallTokens.h"
#include "services/GrpcChannel.h"
#include "state/AppState.h"
#include "state/calls/CallSignals.h"
#include "storage/PrefsStore.h"

#include <QJsonObject>
#include <QQuickView>

namespace app {

namespace {

// Both ends put the text under this key and read it from there, so a change must reach sender and
// receiver together.
const QString kText = QStringLiteral("text");
const QString kCallChannel = QStringLiteral("talvik_call");
const QString kIncomingChannel = QStringLiteral("talvik_incoming");

QString textOf(const QJsonObject &arguments)
{
    // A missing key or a value that is not a string gives an empty text, so handlers cannot tell
    // these from a text sent empty.
    return arguments.value(kText).toString();
}

} // namespace

FacilityWindows::FacilityWindows(WindowFacility &facility)
    : m_facility(&facility)
{ }

FacilityWindows::~FacilityWindows()
{
    // The channels are made without a parent, so this map owns them. deleteLater leaves the
    // deletion itself to the event loop.
    for (WindowChannel *channel : std::as_const(m_channels))
        channel->deleteLater();
}

// Nothing is awaited here, and QCoro tasks start at once, so the window is already made and shown
// when the caller receives the task.
QCoro::Task<quint64> FacilityWindows::create(QString arguments)
{
    if (!m_facility)
        co_return quint64(0);
    const quint64 id = m_facility->createWindow(arguments);
    WindowHost *host = m_facility->window(id);
    // Zero is the answer for a window that could not be made; an id without a host or a view is
    // reported the same way.
    if (!host || !host->view())
        co_return quint64(0);
    host->view()->show();
    co_return id;
}

void FacilityWindows::hide(quint64 id)
{
    if (WindowHost *host = m_facility ? m_facility->window(id) : nullptr; host && host->view())
        host->view()->hide();
}

void FacilityWindows::focus(quint64 id)
{
    if (WindowHost *host = m_facility ? m_facility->window(id) : nullptr; host && host->view()) {
        // A hidden window has to be shown before it can be raised and activated.
        host->view()->show();
        host->view()->raise();
        host->view()->requestActivate();
    }
}

bool FacilityWindows::send(quint64 id, const QString &method, const QString &text)
{
    // The reference makes a null entry on the first message to an id and is then filled in place,
    // so later messages to that window reuse one channel.
    WindowChannel *&channel = m_channels[id];
    if (!channel)
        channel = new WindowChannel(windowChannelName(id));
    return channel->invoke(method, QJsonObject{{kText, text}});
}

// The incoming window as the state sees it.
class MainCallWiring::IncomingPort : public state::IncomingWindowPort
{
public:
    explicit IncomingPort(MainCallWiring &owner)
        : m_owner(owner)
    { }
    void show(const state::IncomingRing &ring, quint32 accent, std::function<void(bool)> shown) override
    {
        const calls::IncomingRingInfo info{
            ring.chatId, ring.joinChatId, ring.mode, ring.callerName, ring.callerId, ring.avatar, ring.initials};
        QPointer<MainCallWiring> owner(&m_owner);
        // A coroutine copies its parameters into its own frame, but captures stay in the lambda
        // object, which is gone after this statement. So everything is passed as a parameter and
        // nothing is captured.
        [](QPointer<MainCallWiring> owner, calls::IncomingRingInfo info, quint32 accent,
            std::function<void(bool)> shown) -> QCoro::Task<void> {
            if (!owner)
                co_return;
            auto accept = [owner](const QString &chatId, std::optional<bool> video) {
                // The optional becomes a number: no choice gives -1, false gives 0 and true gives
                // 1.
                if (owner && owner->m_app)
                    owner->m_app->calls()->acceptIncoming(chatId, video ? int(*video) : -1);
            };
            auto decline = [owner](const QString &chatId) {
                if (owner && owner->m_app)
                    owner->m_app->calls()->declineIncoming(chatId);
            };
            const bool made = co_await owner->m_incoming.show(info, accent, accept, decline);
            // The wiring may have been destroyed during the wait, so the guard is read again; in
            // that case the caller's callback is not run.
            if (owner && shown)
                shown(made);
        }(owner, info, accent, std::move(shown));
    }
    void close() override
    {
        auto closing = m_owner.m_incoming.close();
        Q_UNUSED(closing);
    }

private:
    MainCallWiring &m_owner;
};

// m_windows is declared before the two controllers that receive it, so it is built before them and
// destroyed after them.
MainCallWiring::MainCallWiring(WindowFacility &facility, calls::CallSounds::Options sounds, QObject *parent)
    : QObject(parent)
    , m_windows(facility)
    , m_controller(m_windows, util::Clock::system())
    , m_incoming(m_windows)
    , m_sounds(std::move(sounds))
    , m_callChannel(kCallChannel)
    , m_incomingChannel(kIncomingChannel)
    , m_incomingPort(std::make_unique<IncomingPort>(*this))
{
    connect(
        &m_callChannel, &WindowChannel::received, this, [this](const QString &method, const QJsonObject &arguments) {
            m_controller.handleMessage(method, textOf(arguments));
        });
    connect(&m_incomingChannel, &WindowChannel::received, this,
        [this](const QString &method, const QJsonObject &arguments) {
            m_incoming.handleMessage(method, textOf(arguments));
        });
}

MainCallWiring::~MainCallWiring()
{
    // The state would otherwise keep pointers to this object and to m_incomingPort, both about to
    // go. If the state went first, m_app is already null and there is nothing to clear.
    if (m_app)
        m_app->calls()->setCallPorts(nullptr, nullptr, nullptr);
}

void MainCallWiring::attach(state::AppState &app, std::function<QString()> token)
{
    m_app = &app;
    state::CallSignals *signalling = app.calls();
    // This object is passed twice because it is both the window port and the sound port; the
    // incoming window has a port object of its own.
    signalling->setCallPorts(this, this, m_incomingPort.get());
    signalling->setSessionToken(std::move(token));
    // The controller lives as long as this wiring, which the state may not, so the callbacks hold
    // a guarded pointer and do nothing once the signalling is gone. Attaching another state
    // overwrites them. The trailing underscore keeps the name apart from Qt's signals macro.
    QPointer<state::CallSignals> signals_(signalling);
    m_controller.onState = [signals_](const calls::CallSnapshot &s) {
        if (!signals_)
            return;
        // The participant list starts empty and is filled below, so a call without participants is
        // still reported.
        state::CallWindowReport report{s.chatId, s.sec, s.muted, s.connected, {}};
        for (const auto &p : s.parts)
            report.parts << model::Participant{p.id, p.name, p.mic, p.speaking};
        signals_->onCallWindowState(report);
    };
    m_controller.onEnded = [signals_](const QString &chatId, qint64 sec, const QString &reason) {
        if (signals_)
            signals_->onCallWindowEnded(chatId, sec, reason);
    };
    m_controller.onInvite = [signals_](const QString &) {
        if (signals_)
            signals_->openCallInvite();
    };
}

void MainCallWiring::open(const state::CallWindowRequest &r, const QString &token)
{
    // The session token is not among these fields. They are encoded into one string for the new
    // window, and the token travels beside it as a separate argument.
    calls::CallWinArgs args;
    args.chatId = r.chatId;
    args.chatName = r.chatName;
    args.initials = r.initials;
    args.avatar = r.avatar;
    args.avatarUrl = r.avatarUrl;
    args.selfId = r.selfId;
    args.selfName = r.selfName;
    args.video = r.video;
    args.group = r.group;
    args.admin = r.admin;
    args.accent = r.accent;
    args.lobby = r.lobby;
    args.publishMic = r.publishMic;
    // The result is held only to be dropped: the outcome of opening is not looked at here. The
    // same goes for admin, close and the ring methods below.
    auto opening = m_controller.open(args.encode(), token);
    Q_UNUSED(opening);
}

void MainCallWiring::admin(const QString &chatId, bool admin)
{
    auto sending = m_controller.admin(chatId, admin);
    Q_UNUSED(sending);
}

void MainCallWiring::close()
{
    auto closing = m_controller.close();
    Q_UNUSED(closing);
}

void MainCallWiring::startOutgoingRing()
{
    auto running = m_sounds.startOutgoingRing();
    Q_UNUSED(running);
}

void MainCallWiring::startIncomingRing()
{
    auto running = m_sounds.startIncomingRing();
    Q_UNUSED(running);
}

void MainCallWiring::stopRing()
{
    auto running = m_sounds.stopRing();
    Q_UNUSED(running);
}

void MainCallWiring::playEnd()
{
    // A call can end while it still rings, so the ring is told to stop before the end sound is
    // played.
    stopRing();
    m_sounds.play(calls::CallSound::End);
}

namespace {

WindowOptions callWindowOptions()
{
    WindowOptions options;
    options.size = QSize(960, 640);
    options.minimumSize = QSize(480, 360);
    // Translated at each opening rather than stored once, so the title comes from the texts in
    // force at that moment.
    options.title = l10n::tr(QStringLiteral("Zelmor Chat — звонок"));
    options.centred = true;
    options.frameless = true;
    options.skipTaskbar = false;
    options.transparent = true;
    return options;
}

WindowOptions incomingWindowOptions()
{
    WindowOptions options;
    options.size = QSize(320, 292);
    options.minimumSize = QSize(320, 292);
    options.title = QStringLiteral("Zelmor Chat");
    options.centred = true;
    options.frameless = true;
    options.alwaysOnTop = true;
    options.skipTaskbar = false;
    options.transparent = true;
    return options;
}

// What one call window owns: its room (through the host), its palette, sounds and room holder, and its ends of
// the channels. The views go before the call logic, the logic before the room holder.
class CallWindowOwner : public QObject, public calls::CallWindowControls
{
public:
    // The host is the parent, so this object and everything in it go when the host is destroyed.
    explicit CallWindowOwner(WindowHost &host)
        : QObject(&host)
        , m_window(&host)
        , ownChannel(windowChannelName(host.id()))
        , callChannel(kCallChannel)
    { }
    ~CallWindowOwner() override
    {
        // This body runs before the members are destroyed. The view is built on the room inside
        // callHost, and callHost uses the session, palette and channel held here, so these two
        // have to go first, in this order.
        delete view;
        callHost.reset();
    }
    void allowClose() override
    {
        // Turns off the interception that runCallWindow sets up, so a close request is no longer
        // held back.
        if (m_window && m_window->controls())
            m_window->controls()->setInterceptClose(false);
    }
    void hide() override
    {
        if (m_window && m_window->view())
            m_window->view()->hide();
    }
    void close() override
    {
        if (m_window && m_window->controls())
            m_window->controls()->forceClose();
    }

    QPointer<WindowHost> m_window;
    // Has to stay declared before devices and sharing: both are built on it, and members are
    // destroyed in reverse order.
    calls::CallSession session;
    calls::CallDevices devices{session, rtc::deviceRegistry()};
    calls::CallPalette palette;
    calls::CallSounds sounds{calls::CallSounds::Options{}};
    WindowChannel ownChannel;
    WindowChannel callChannel;
    std::unique_ptr<calls::CallWindowHost> callHost;
    calls::CallScreenModel *view = nullptr;
    calls::CallSharing sharing{session, rtc::desktopCapturer(), util::Clock::system()};
};

// The parameters are taken by value because the coroutine keeps its own copies across the wait,
// while references could point to things already gone.
QCoro::Task<services::Result<calls::LkToken>> requestToken(std::shared_ptr<grpc::Channel> channel, QString room,
    QString identity, QString name, std::function<QString()> token)
{
    const services::Result<services::CallToken> answer
        = co_await services::requestCallToken(std::move(channel), std::move(token), room, identity, name);
    co_return answer.map([](const services::CallToken &t) { return calls::LkToken{t.url, t.token, t.configured}; });
}

bool runCallWindow(WindowHost &host, const ServiceChannel &channel)
{
    // Not deleted on any path here, not even when the view fails to load, since its parent, the
    // host, does that.
    auto *owner = new CallWindowOwner(host);
    const calls::CallWinArgs args = calls::CallWinArgs::decode(host.definition().arguments);
    calls::LiveKitRoom::Options o;
    o.session = &owner->session;
    o.stopRing = [sounds = QPointer<calls::CallSounds>(&owner->sounds)] {
        if (sounds) {
            auto stopping = sounds->stopRing();
            Q_UNUSED(stopping);
        }
    };
    // The channel is asked for at each token request rather than once at opening, so a factory
    // that returns a different one later is followed.
    o.tokenRequest = [channel](QString room, QString identity, QString name, std::function<QString()> token) {
        return requestToken(channel ? channel() : services::grpcChannel(), std::move(room), std::move(identity),
            std::move(name), std::move(token));
    };
    // A plain pointer is enough for the callback below: the owner's destructor resets callHost,
    // which receives that callback, before callChannel is destroyed.
    WindowChannel *callChannel = &owner->callChannel;
    owner->callHost = std::make_unique<calls::CallWindowHost>(
        args, std::move(o), *owner,
        [callChannel](const QString &method, const QString &text) {
            return callChannel->invoke(method, QJsonObject{{kText, text}});
        },
        util::Clock::system(), &owner->palette);
    calls::CallWindowHost *callHost = owner->callHost.get();
    callHost->setVolumeStore(
        [](const QString &key, double volume) { storage::PrefsStore::instance().setDouble(key, volume); });
    calls::CallChrome chrome;
    chrome.chatId = args.chatId;
    chrome.chatName = args.chatName;
    chrome.avatar = args.avatar;
    chrome.initials = args.initials;
    chrome.avatarUrl = args.avatarUrl;
    chrome.group = args.group;
    chrome.admin = args.admin;
    // The screen model receives the callbacks below, and each checks this guarded pointer, so an
    // action that comes after the host is gone does nothing.
    QPointer<calls::CallWindowHost> hostRef(callHost);
    chrome.onHangUp = [hostRef] {
        if (hostRef)
            hostRef->hangUp();
    };
    chrome.onInvite = [hostRef] {
        if (hostRef)
            hostRef->invite();
    };
    chrome.onOpenProfile = [hostRef](const QString &id) {
        if (hostRef)
            hostRef->openProfile(id);
    };
    chrome.onOpenChat = [hostRef](const QString &id) {
        if (hostRef)
            hostRef->openChat(id);
    };
    chrome.onOpenSettings = [hostRef] {
        if (hostRef)
            hostRef->openSettings();
    };
    chrome.onFlipCamera = [devices = QPointer<calls::CallDevices>(&owner->devices)] {
        if (!devices)
            return;
        auto flipping = devices->controller().flipCamera();
        Q_UNUSED(flipping);
    };
    chrome.moderate = [channel](calls::CallAdminAction action, QString room, QString identity,
                          std::function<QString()> token) {
        // Whatever is not Kick is sent as Mute, so a new action needs its own case here.
        return services::moderateCallParticipant(channel ? channel() : services::grpcChannel(), std::move(token),
            action == calls::CallAdminAction::Kick ? services::CallModeration::Kick : services::CallModeration::Mute,
            std::move(room), std::move(identity));
    };
    chrome.onState = [hostRef](const calls::CallSnapshot &snapshot) {
        // A snapshot that comes after the call has ended is dropped, so the host does not report a
        // running call once it is over.
        if (hostRef && !hostRef->isEnded())
            hostRef->reportState(snapshot);
    };
    // Needs callHost to exist, since it is built on that host's room. It shares the owner's
    // palette with the host, so both work on the same colours.
    owner->view = new calls::CallScreenModel(
        *callHost->room(), std::move(chrome), util::Clock::system(), &storage::PrefsStore::instance(), &owner->palette);
    // A share asked for from the bar or a menu opens this window's source picker, so it reaches this room.
    QObject::connect(owner->view, &calls::CallScreenModel::sharePickerRequested, &owner->sharing,
        &calls::CallSharing::openSharePicker);
    QObject::connect(callHost, &calls::CallWindowHost::adminChanged, owner->view, &calls::CallScreenModel::setAdmin);
    // With callHost as the context object, the connection ends when the host goes, which is why
    // the handler can use the plain pointer.
    QObject::connect(&owner->ownChannel, &WindowChannel::received, callHost,
        [callHost](const QString &method, const QJsonObject &arguments) {
            callHost->handleMessage(method, textOf(arguments));
        });
    WindowControls *controls = host.controls();
    controls->init(callWindowOptions());
    // A close from the window system reaches the host, which hangs up first.
    controls->setInterceptClose(true);
    QObject::connect(controls, &WindowControls::closeRequested, callHost, [callHost] { callHost->hangUp(); });
    // The keys are the names under which the view finds these objects, so they must match the ones
    // used in the QML file. Each is wrapped as a plain QObject pointer whatever its class.
    if (!host.load(QUrl(QStringLiteral("qrc:/Zelmor/qml/CallWindow.qml")),
            {{QStringLiteral("host"), QVariant::fromValue<QObject *>(callHost)},
                {QStringLiteral("screen"), QVariant::fromValue<QObject *>(owner->view)},
                {QStringLiteral("devices"), QVariant::fromValue<QObject *>(&owner->devices)},
                {QStringLiteral("callPalette"), QVariant::fromValue<QObject *>(&owner->palette)},
                {QStringLiteral("sharing"), QVariant::fromValue<QObject *>(&owner->sharing)}}))
        return false;
    // Started only after the view has loaded, so a window whose view does not build never begins
    // its call.
    callHost->start();
    return true;
}

// What one incoming window owns.
class IncomingWindowOwner : public QObject
{
public:
    explicit IncomingWindowOwner(WindowHost &host)
        : QObject(&host)
        , ownChannel(windowChannelName(host.id()))
        , replies(kIncomingChannel)
    { }
    // The card's callback sends through replies, a member here, so the card is deleted before the
    // members are destroyed.
    ~IncomingWindowOwner() override { delete card; }
    calls::CallPalette palette;
    WindowChannel ownChannel;
    WindowChannel replies;
    calls::IncomingCard *card = nullptr;
};

bool runIncomingWindow(WindowHost &host, const QJsonObject &)
{
    auto *owner = new IncomingWindowOwner(host);
    const calls::IncomingArgs args = calls::IncomingArgs::decode(host.definition().arguments);
    // Set before the view loads, so the view finds the accent in place when it is built.
    owner->palette.setBrandArgb(args.accent);
    WindowChannel *replies = &owner->replies;
    QPointer<WindowHost> window(&host);
    owner->card = new calls::IncomingCard(
        args,
        [replies](const QString &method, const QString &text) {
            return replies->invoke(method, QJsonObject{{kText, text}});
        },
        [window] {
            // The guard covers a card that finishes after its window has gone. Otherwise the
            // window is hidden first and then closed.
            if (window && window->view()) {
                window->view()->hide();
                window->view()->close();
            }
        });
    calls::IncomingCard *card = owner->card;
    // Only the method name is passed on; a text sent with the message is ignored.
    QObject::connect(&owner->ownChannel, &WindowChannel::received, card,
        [card](const QString &method, const QJsonObject &) { card->handleMessage(method); });
    host.controls()->init(incomingWindowOptions());
    return host.load(QUrl(QStringLiteral("qrc:/Zelmor/qml/IncomingCallWindow.qml")),
        {{QStringLiteral("card"), QVariant::fromValue<QObject *>(card)},
            {QStringLiteral("callPalette"), QVariant::fromValue<QObject *>(&owner->palette)}});
}

} // namespace

void registerCallWindows(WindowFacility &facility, ServiceChannel channel)
{
    // The entry keeps its own copy of the channel factory for every call window opened later. Both
    // entries ignore their JSON argument and decode the string in the host's definition instead,
    // and the incoming window needs no channel because it asks for no room token.
    facility.registerEntry(WindowKind::CallWindow,
        [channel = std::move(channel)](WindowHost &host, const QJsonObject &) { return runCallWindow(host, channel); });
    facility.registerEntry(WindowKind::Incoming, &runIncomingWindow);
}

} // namespace app
