#pragma once

#include "state/AppState.h"
#include "state/settings/SettingsState.h"

#include <QEventLoop>
#include <QTimer>

namespace gallery {

// The theme comes from the app's settings, as in the app: a window's view kit follows them once the state is
// set, so a theme set on the view kit alone would fall back to the settings' dark. Waits out the blend.
inline void useTheme(state::AppState &app, bool dark)
{
    app.settings()->applyThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
    QEventLoop loop;
    QTimer::singleShot(state::SettingsState::kThemeSwitchMs + 100, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace gallery
