#pragma once

#include "app/session/ConnectedState.h"

#include <functional>
#include <memory>

namespace app {

class AppStartup;

// Gives the main window's start-up a connected state: made anew from `options` on every (re)start, its
// session status fed to the window's gate and its controller to the sign-in card, then started. `holder`
// keeps it and must be reset before the start-up goes (it is destroyed before the state it handed over).
void connectStartup(AppStartup &startup, std::function<app::ConnectedState::Options()> options,
    std::unique_ptr<app::ConnectedState> &holder);

} // namespace app
