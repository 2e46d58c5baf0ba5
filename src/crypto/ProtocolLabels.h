#pragma once

#include <string_view>

namespace crypto {

// HKDF info labels of the session protocol. They must equal the sending side's bytes exactly:
// changing either one makes every message of every peer unreadable.
inline constexpr std::string_view kX3dhInfo = "Talvik-X3DH-v1";
inline constexpr std::string_view kRootKeyInfo = "Talvik-Ratchet-RK-v1";

static_assert(kX3dhInfo.size() == 14);
static_assert(kRootKeyInfo.size() == 20);

} // namespace crypto
