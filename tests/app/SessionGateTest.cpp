// The session status picks the main window's screen (only a change of screen is announced); the window's
// visibility moves the application between foreground and background.
#include "app/SessionGate.h"
#include "app/AppLifecycle.h"
#include "state/AppState.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using Gate = app::SessionGate;

// Both mapping functions are called on the class without a gate object, so the table checks the
// pure mapping. The preview flag matters only when signed out: AwaitingEmail and SignedIn keep
// Gate and Shell with it set. The inner gate screen has a value even where the gate is not shown,
// SignIn for Splash and Shell.
TEST(SessionGate, StatusToScreenTable)
{
    const struct
    {
        Gate::Status status;
        bool preview;
        Gate::Screen screen;
        Gate::GateScreen gate;
    } cases[] = {
        {Gate::Status::Unknown, false, Gate::Screen::Splash, Gate::GateScreen::SignIn},
        {Gate::Status::SignedOut, false, Gate::Screen::Gate, Gate::GateScreen::SignIn},
        {Gate::Status::SignedOut, true, Gate::Screen::PublicPreview, Gate::GateScreen::SignIn},
        {Gate::Status::AwaitingTotp, false, Gate::Screen::Gate, Gate::GateScreen::Totp},
        {Gate::Status::AwaitingEmail, true, Gate::Screen::Gate, Gate::GateScreen::Email},
        {Gate::Status::SignedIn, true, Gate::Screen::Shell, Gate::GateScreen::SignIn},
        {Gate::Status::PermanentlyBanned, false, Gate::Screen::Gate, Gate::GateScreen::Banned},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Gate::screenFor(c.status, c.preview), c.screen) << int(c.status) << c.preview;
        EXPECT_EQ(Gate::gateScreenFor(c.status), c.gate) << int(c.status);
    }
}

TEST(SessionGate, ChangesAreAnnouncedOncePerScreen)
{
    Gate gate(nullptr);
    QSignalSpy screen(&gate, &Gate::screenChanged);
    QSignalSpy status(&gate, &Gate::statusChanged);
    EXPECT_EQ(gate.screen(), Gate::Screen::Splash); // nothing fed in yet
    gate.setStatusIndex(1);
    gate.setStatusIndex(1);
    // The repeated index is not a change, so two calls give one signal.
    EXPECT_EQ(screen.size(), 1);
    gate.setStatus(Gate::Status::AwaitingEmail); // the gate stays, its inner screen changes
    EXPECT_EQ(screen.size(), 1);
    EXPECT_EQ(status.size(), 2);
    gate.setStatus(Gate::Status::SignedOut);
    gate.setPublicPreview(true);
    EXPECT_EQ(gate.screen(), Gate::Screen::PublicPreview);
    gate.setPublicPreview(false);
    // Three changes: Splash to Gate, Gate to PublicPreview, and back. Going from AwaitingEmail to
    // SignedOut adds none, as both show Gate.
    EXPECT_EQ(screen.size(), 3);
    // An index without a status falls back to Unknown.
    gate.setStatusIndex(9);
    EXPECT_EQ(gate.status(), Gate::Status::Unknown);
}

TEST(AppLifecycle, WindowVisibilityDrivesForegroundAndAutoSync)
{
    QWindow window;
    state::AppState appState(state::AppState::Ports{});
    // Declared after the window and the state it points to, so it is destroyed before them.
    app::AppLifecycle lifecycle(&window, &appState);
    int resumed = 0;
    int paused = 0;
    lifecycle.setHooks([&] { ++resumed; }, [&] { ++paused; });
    window.show();
    window.showMinimized();
    // Window state changes can arrive through the event loop, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return paused == 1; }, 2000));
    EXPECT_FALSE(appState.appForeground());
    window.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return resumed == 1; }, 2000));
    EXPECT_TRUE(appState.appForeground());
    window.hide();
    // One pause from minimizing, one from hiding; with no wait here, the hook must run inside
    // hide() itself.
    EXPECT_EQ(paused, 2);
    EXPECT_EQ(app::AppLifecycle::phaseOf(QWindow::Maximized), app::AppLifecycle::Phase::Resumed);
}
