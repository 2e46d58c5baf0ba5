// The session status picks the main window's screen; only a change of screen is announced.
#include "app/SessionGate.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using Gate = app::SessionGate;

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
    EXPECT_EQ(screen.size(), 1);
    gate.setStatus(Gate::Status::AwaitingEmail); // the gate stays, its inner screen changes
    EXPECT_EQ(screen.size(), 1);
    EXPECT_EQ(status.size(), 2);
    gate.setStatus(Gate::Status::SignedOut);
    gate.setPublicPreview(true);
    EXPECT_EQ(gate.screen(), Gate::Screen::PublicPreview);
    gate.setPublicPreview(false);
    EXPECT_EQ(screen.size(), 3);
    gate.setStatusIndex(9);
    EXPECT_EQ(gate.status(), Gate::Status::Unknown);
}
