#pragma once

#include "crypto/KeyPair.h"

namespace crypto {

// The device's two long-term identity key pairs.
struct LocalIdentity
{
    KeyPair sign; // Ed25519
    KeyPair dh; // X25519
};

} // namespace crypto
