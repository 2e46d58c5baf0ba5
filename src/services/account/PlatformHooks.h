#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace services {

// The captcha token that the sign-in, registration and reset requests may carry. No captcha facility
// exists on the desktop, so there is never one.
QCoro::Task<std::optional<QString>> captchaToken();

// Push registration. The desktop has no push transport: nothing registers at sign-in, no push opens a chat
// or rings a call, and sign-out has nothing to unregister. Sign-out still calls it, so a transport has
// one place to hook into.
class PushService
{
public:
    // Nothing to do on the desktop.
    static void onLogout() { }
};

} // namespace services
