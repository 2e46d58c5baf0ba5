#include "crypto/X3dh.h"

#include "crypto/Primitives.h"
#include "crypto/ProtocolLabels.h"

namespace crypto {

QByteArray X3dh::respond(const QByteArray &ephemeralPub, const QByteArray &senderIdentityDhPub,
    const KeyPair &identityDh, const std::optional<KeyPair> &oneTimePreKey, const KeyPair &signedPreKey)
{
    QByteArray material;
    material += Primitives::x25519(signedPreKey.privateKey, senderIdentityDhPub);
    material += Primitives::x25519(identityDh.privateKey, ephemeralPub);
    material += Primitives::x25519(signedPreKey.privateKey, ephemeralPub);
    if (oneTimePreKey)
        material += Primitives::x25519(oneTimePreKey->privateKey, ephemeralPub);
    return Primitives::hkdfSha256(
        material, QByteArray(32, '\0'), QByteArray(kX3dhInfo.data(), qsizetype(kX3dhInfo.size())), 32);
}

} // namespace crypto
