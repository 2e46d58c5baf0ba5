/*
 * Issues one-use codes and trades them back for the user id they were minted for, with one mutex
 * guarding the map.
 */
#include "StaffSignOn.h"

#include "Secrets.h"

#include <iterator>

namespace localservice {

std::string StaffSignOn::mint(const std::string &userId, std::int64_t nowSeconds)
{
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_codes, [&](const auto &entry) { return entry.second.expiresAt <= nowSeconds; });
    std::string code = secrets::randomHex(24);
    m_codes[code] = Entry{userId, nowSeconds + kValidSeconds};
    return code;
}

std::optional<std::string> StaffSignOn::redeem(const std::string &code, std::int64_t nowSeconds)
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_codes.find(code);
    if (it == m_codes.end())
        return std::nullopt;
    const Entry entry = it->second;
    m_codes.erase(it);
    // A code minted at 100 expires at 160, so it works at 159 but no longer at 160.
    if (entry.expiresAt <= nowSeconds)
        return std::nullopt;
    return entry.userId;
}

} // namespace localservice
