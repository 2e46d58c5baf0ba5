#include "services/account/PlatformHooks.h"

namespace services {

QCoro::Task<std::optional<QString>> captchaToken()
{
    co_return std::nullopt;
}

PushService &PushService::instance()
{
    static PushService service;
    return service;
}

QCoro::Task<void> PushService::onSignedIn()
{
    co_return;
}

QCoro::Task<void> PushService::onLogout()
{
    co_return;
}

} // namespace services
