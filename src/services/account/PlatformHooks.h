#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace services {

// The captcha token that the sign-in, registration and reset requests may carry. No captcha facility
// exists on the desktop, so there is never one.
QCoro::Task<std::optional<QString>> captchaToken();

// Push registration. No push transport exists on the desktop: the hooks only keep their callbacks.
class PushService
{
public:
    static PushService &instance();

    std::function<void(QString chatId)> onOpenChat;
    std::function<void(QString chatId)> onIncomingRing;
    std::function<void(QString chatId)> onRingCancelled;

    QCoro::Task<void> onSignedIn();
    QCoro::Task<void> onLogout();
};

} // namespace services
