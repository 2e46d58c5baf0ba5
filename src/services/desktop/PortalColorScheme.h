#pragma once

#include <QDBusConnection>

namespace services {

// The desktop's colour-scheme preference as the XDG desktop portal reports it ("org.freedesktop.appearance"
// "color-scheme": 1 prefers dark, 2 prefers light, 0 no preference). Read once per call with a short
// time-out; a missing portal or any other answer counts as light.
bool portalPrefersDark(const QDBusConnection &bus = QDBusConnection::sessionBus(), int timeoutMs = 300);

} // namespace services
