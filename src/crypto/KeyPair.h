#pragma once

#include <QByteArray>

namespace crypto {

// A key pair as raw bytes: the 32-byte private key (the seed for Ed25519) and the 32-byte public key.
struct KeyPair
{
    QByteArray privateKey;
    QByteArray publicKey;
};

} // namespace crypto
