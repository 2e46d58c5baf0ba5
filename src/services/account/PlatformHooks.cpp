/*
 * Answers the captcha request at once with no token.
 */
#include "services/account/PlatformHooks.h"

namespace services {

QCoro::Task<std::optional<QString>> captchaToken()
{
    co_return std::nullopt;
}

} // namespace services
