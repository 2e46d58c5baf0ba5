/*
 * Builds a pop-out chat window with a connected state of its own. runFullChatWindow() gathers the
 * parts in a PoppedChatHost, prepares the host's engine, loads the QML and only then starts the
 * connection, so a failed load never connects.
 */
#include "app/PoppedChatWindow.h"

#include "app/PoppedChat.h"
#include "app/ViewerWiring.h"
#include "app/windows/FullChatWindow.h"
#include "app/windows/WindowControls.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "features/common/AppEnv.h"
#include "services/media/quick/MediaImageProvider.h"
#include "state/AppState.h"

#include <QQmlEngine>
#include <QQuickView>

namespace app {

namespace {

// What one pop-out window owns, released with its host after the host's view (and engine) went.
class PoppedChatHost : public QObject
{
public:
    explicit PoppedChatHost(WindowHost &host)
        : QObject(&host)
    { }
    ~PoppedChatHost() override
    {
        // The view model goes first, as it listens to the state and the controller released below.
        delete popped;
        delete shutdown;
        if (app)
            app->dispose();
        connected.reset(); // before the state it feeds
        app.reset();
    }
    // Members die in reverse order, which would free `app` before `connected`; the destructor's
    // explicit resets are what keep the needed order.
    std::unique_ptr<ConnectedState> connected;
    std::unique_ptr<state::AppState> app;
    PoppedChat *popped = nullptr;
    WindowShutdown *shutdown = nullptr;
};

} // namespace

QString poppedChatUrl()
{
    return QStringLiteral("qrc:/Zelmor/qml/PoppedChatShell.qml");
}

bool runFullChatWindow(WindowHost &host, const QJsonObject &envelope, const StateOptions &options)
{
    auto *owner = new PoppedChatHost(host);
    owner->shutdown = new WindowShutdown(host);
    // Without an options function the defaults serve. The three settings below are applied
    // afterwards, so they win over the caller's values.
    ConnectedState::Options o = options ? options() : ConnectedState::Options{};
    o.subWindow = true;
    o.activity = false;
    o.desktop = false; // the main window notifies; two windows would ring twice
    owner->connected = std::make_unique<ConnectedState>(std::move(o));
    owner->app = owner->connected->takeApp();
    state::AppState &app = *owner->app;
    owner->popped = new PoppedChat(app, &owner->connected->auth(), envelope.value(QStringLiteral("chatId")).toString());
    QObject::connect(owner->popped, &PoppedChat::closeRequested, owner->shutdown, &WindowShutdown::shutdownSelf);

    QQmlEngine *engine = host.engine();
    common::AppEnv::of(engine)->setAppState(&app);
    // Registered before the load, since the QML may ask for pictures while it is built.
    if (services::MediaCache *cache = owner->connected->mediaCache()) {
        engine->addImageProvider(
            QString::fromLatin1(services::MediaImageProvider::kName), new services::MediaImageProvider(cache));
    }
    wireViewer(*engine, app, owner->connected->mediaCache());
    host.controls()->init(fullChatWindowOptions());
    // On failure the parts stay with `owner`, a child of the host, and go when the host does.
    if (!host.load(QUrl(poppedChatUrl()), {{QStringLiteral("popped"), QVariant::fromValue(owner->popped)}}))
        return false;
    owner->connected->start();
    return true;
}

void registerFullChatWindow(WindowFacility &facility, StateOptions options)
{
    // The options function is kept and called for each window opened, so each gets its own
    // Options.
    facility.registerEntry(
        WindowKind::FullChat, [options = std::move(options)](WindowHost &host, const QJsonObject &envelope) {
            return runFullChatWindow(host, envelope, options);
        });
}

} // namespace app
