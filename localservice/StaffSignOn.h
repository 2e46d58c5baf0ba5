#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace localservice {

// Single sign-on codes into the web administration panel: minted for a staff administrator's session,
// good for one use within kValidSeconds. The codes live only in memory and are never written to a log.
class StaffSignOn
{
public:
    static constexpr std::int64_t kValidSeconds = 60;

    // A fresh code for the account.
    std::string mint(const std::string &userId, std::int64_t nowSeconds);
    // The account a code was minted for; the code is spent either way. None for an unknown, spent or old code.
    std::optional<std::string> redeem(const std::string &code, std::int64_t nowSeconds);

private:
    struct Entry
    {
        std::string userId;
        std::int64_t expiresAt = 0;
    };
    std::mutex m_mutex;
    std::map<std::string, Entry> m_codes;
};

} // namespace localservice
