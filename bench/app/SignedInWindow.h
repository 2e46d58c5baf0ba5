#pragma once

// The signed-in main window of a window benchmark: the seeded local service, the main window wired as the
// runner wires it with its own preferences and media folder, and Anna signed in through the sign-in call.
#include "LocalServiceFixture.h"
#include "app/AppStartup.h"
#include "app/ConnectedStartup.h"
#include "app/SessionGate.h"
#include "app/session/ConnectedState.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "state/AppState.h"
#include "state/auth/AuthController.h"
#include "storage/AuthTokenStore.h"
#include "storage/PrefsStore.h"
#include "storage/SecretStore.h"

#include "support/FrameLoop.h"
#include "util/HeapDefaults.h"
#include "widgets/SceneDefaults.h"

#include <QQuickView>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <grpcpp/channel.h>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace benchfig {

// What every signed-in window benchmark sets before its application: one thread animates and renders, so a
// frame's cost is measured where it is made; the session token never reaches the keyring of whoever runs it (its
// script gives the process a private bus with a fresh keyring; run on its own, it has no bus); the figures print
// line by line, bare.
inline void prepareBenchProcess()
{
    util::HeapDefaults::apply(); // as the application does
    widgets::SceneDefaults::apply(); // environment variables, before the service's threads start
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    if (qEnvironmentVariableIsEmpty("ZELMOR_BENCH_PRIVATE_BUS"))
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qSetMessagePattern(QStringLiteral("%{message}"));
}

class SignedInWindow
{
public:
    SignedInWindow()
        : service(serviceData.path())
    { }

    // Starts the service and wires the start-up; false (with a line) when the service does not start. What a
    // benchmark adds to the windows goes between this and openMain.
    bool start()
    {
        if (!service.start({QStringLiteral("--seed")})) {
            std::printf("FAILED: the local service did not start\n");
            return false;
        }
        app::connectStartup(
            startup, [this] { return options(); }, connected);
        startup.setLifecycleHooks([](state::AppState &app) { app.setAppForeground(true); },
            [](state::AppState &app) { app.setAppForeground(false); });
        facility.setMainEntry([this](app::WindowHost &host, const QJsonObject &) { return startup.runMain(host); });
        return true;
    }

    app::ConnectedState::Options options()
    {
        app::ConnectedState::Options o;
        o.prefs = &prefs;
        o.tokens = &tokens;
        o.channel = service.channel();
        o.desktop = false;
        o.activity = false;
        o.httpsBase = service.httpsBase();
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(service.certPem()), QSsl::Pem));
        o.httpsSsl = ssl;
        o.mediaDir = dir.filePath(QStringLiteral("media"));
        return o;
    }

    // The main window at `size`, shown and active; none (with a line) when it could not be made.
    app::WindowHost *openMain(QSize size)
    {
        m_host = facility.startMain();
        if (!m_host) {
            std::printf("FAILED: no main window\n");
            return nullptr;
        }
        QQuickView *view = m_host->view();
        view->resize(size);
        (void)QTest::qWaitForWindowExposed(view);
        view->requestActivate();
        (void)QTest::qWaitForWindowActive(view, 3000);
        return m_host;
    }

    // Signs Anna in and waits until the shell shows and `ready` holds; false after 20 s.
    bool signIn(const std::function<bool()> &ready = {})
    {
        if (!m_signedIn)
            m_login.emplace(login(connected->auth(), m_signedIn));
        app::SessionGate *gate = app::SessionGate::of(m_host->engine());
        return waitFor(
            [&] { return m_signedIn && gate->screen() == app::SessionGate::Screen::Shell && (!ready || ready()); },
            20000);
    }

    // Anna's session stored before the window opens, as a start after an earlier sign-in finds it: the window
    // goes from its splash to the shell and never shows the sign-in card. False (with a line) without a session.
    bool storeSession()
    {
        const std::unique_ptr<localtest::Session> anna
            = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
        if (!anna || !QCoro::waitFor(tokens.save(anna->token))) {
            std::printf("FAILED: no stored session\n");
            return false;
        }
        m_signedIn = true;
        return true;
    }

    state::AppState &app() { return *startup.appState(); }

    // In the order they are made: the state goes before what it was handed.
    QTemporaryDir serviceData;
    localtest::ServiceProcess service;
    QTemporaryDir dir;
    storage::PrefsStore prefs{dir.filePath(QStringLiteral("prefs.json"))};
    storage::SecretStore secrets{prefs, QStringLiteral("Zelmor Chat Bench"), std::chrono::milliseconds(200)};
    storage::AuthTokenStore tokens{secrets};
    app::AppStartup startup{nullptr};
    app::WindowFacility facility;
    std::unique_ptr<app::ConnectedState> connected;

private:
    static QCoro::Task<> login(state::AuthController &auth, bool &done)
    {
        co_await auth.login(QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
        done = true;
    }

    app::WindowHost *m_host = nullptr;
    bool m_signedIn = false;
    std::optional<QCoro::Task<>> m_login;
};

} // namespace benchfig
