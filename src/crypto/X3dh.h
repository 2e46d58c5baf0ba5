#pragma once

#include "crypto/KeyPair.h"

#include <QByteArray>

#include <optional>

namespace crypto {

// The answering side of the X3DH key agreement.
class X3dh
{
public:
    // The 32-byte shared secret from the sender's ephemeral and identity key-agreement public keys
    // and our own identity, one-time (if one was used) and signed pre-key pairs.
    static QByteArray respond(const QByteArray &ephemeralPub, const QByteArray &senderIdentityDhPub,
        const KeyPair &identityDh, const std::optional<KeyPair> &oneTimePreKey, const KeyPair &signedPreKey);
};

} // namespace crypto
