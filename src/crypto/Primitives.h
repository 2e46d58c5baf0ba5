#pragma once

#include "crypto/KeyPair.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace crypto {

// The cryptographic primitives of the layer on OpenSSL 3 (EVP). Byte strings in, byte strings out;
// every failure throws CryptoError. Safe to call from any thread.
class Primitives
{
public:
    static constexpr int kKeySize = 32;
    static constexpr int kNonceSize = 12;
    static constexpr int kTagSize = 16;

    static QByteArray randomBytes(int count);

    static KeyPair newX25519KeyPair();
    static KeyPair newEd25519KeyPair();
    static KeyPair x25519FromSeed(const QByteArray &seed);
    static KeyPair ed25519FromSeed(const QByteArray &seed);
    static QByteArray x25519(const QByteArray &privateKey, const QByteArray &peerPublic);
    static QByteArray ed25519Sign(const QByteArray &seed, const QByteArray &message);
    static bool ed25519Verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

    static QByteArray sha256(const QByteArray &data);
    static QByteArray hmacSha256(const QByteArray &key, const QByteArray &data);
    static QByteArray hkdfSha256(const QByteArray &ikm, const QByteArray &salt, const QByteArray &info, int length);
    static QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length);

    // ChaCha20-Poly1305 (RFC 8439): returns ciphertext followed by the 16-byte tag.
    static QByteArray aeadSeal(
        const QByteArray &key, const QByteArray &nonce, const QByteArray &plaintext, const QByteArray &aad = {});
    // Nothing when the tag does not match.
    static std::optional<QByteArray> aeadOpen(
        const QByteArray &key, const QByteArray &nonce, const QByteArray &ciphertextAndTag, const QByteArray &aad = {});

    static bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

    // Standard base64 with padding; decoding is strict and gives nothing on any bad character.
    static QString toBase64(const QByteArray &bytes);
    static std::optional<QByteArray> fromBase64(const QString &text);
};

} // namespace crypto
