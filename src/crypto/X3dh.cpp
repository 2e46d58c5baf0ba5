/*
 * Answers an X3DH handshake by running three or four X25519 agreements and deriving one secret
 * from their joined outputs with HKDF.
 */
#include "crypto/X3dh.h"

#include "crypto/Primitives.h"
#include "crypto/ProtocolLabels.h"
#include "crypto/X25519Key.h"

namespace crypto {

QByteArray X3dh::respond(const QByteArray &ephemeralPub, const QByteArray &senderIdentityDhPub,
    const KeyPair &identityDh, const std::optional<KeyPair> &oneTimePreKey, const KeyPair &signedPreKey)
{
    const X25519Key spk = X25519Key::fromPair(signedPreKey);
    // Order matters: the sender must join the same outputs in the same order. They make 96 bytes,
    // or 128 with a one-time key.
    QByteArray material;
    material += spk.agree(senderIdentityDhPub);
    material += X25519Key::fromPair(identityDh).agree(ephemeralPub);
    material += spk.agree(ephemeralPub);
    if (oneTimePreKey)
        material += Primitives::x25519(oneTimePreKey->privateKey, ephemeralPub);
    return Primitives::hkdfSha256(
        material, QByteArray(32, '\0'), QByteArray(kX3dhInfo.data(), qsizetype(kX3dhInfo.size())), 32);
}

} // namespace crypto
