#pragma once

#include "crypto/KeyPair.h"

#include <QByteArray>

#include <memory>

struct evp_pkey_st;

namespace crypto {

// An X25519 private key held as a ready OpenSSL key. Importing a private key from its bytes computes the
// public half (a scalar multiplication as costly as an agreement); a held key, or one imported together
// with its known public half, skips that. Every failure throws CryptoError.
class X25519Key
{
public:
    static X25519Key generate();
    // Takes the stored public half as it is; an agreement uses only the private half.
    static X25519Key fromPair(const KeyPair &pair);

    const KeyPair &pair() const { return m_pair; }
    QByteArray agree(const QByteArray &peerPublic) const;

private:
    std::shared_ptr<evp_pkey_st> m_key;
    KeyPair m_pair;
};

} // namespace crypto
