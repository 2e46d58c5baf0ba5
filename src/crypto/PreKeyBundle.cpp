/*
 * Writes a device's public keys as an ordered JSON object, with byte strings in base64 and members
 * in a fixed order.
 */
#include "crypto/PreKeyBundle.h"

#include "crypto/Primitives.h"

namespace crypto {

nlohmann::ordered_json PreKeyBundle::toJson() const
{
    const auto b64 = [](const QByteArray &b) { return Primitives::toBase64(b).toStdString(); };
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["iks"] = b64(identitySignPub);
    json["ikd"] = b64(identityDhPub);
    json["spk"] = b64(signedPreKeyPub);
    json["spks"] = b64(signedPreKeySig);
    json["spkId"] = signedPreKeyId;
    // An absent one-time key is written as an explicit null, so the set of members never varies.
    json["opk"] = oneTimePreKeyPub ? nlohmann::ordered_json(b64(*oneTimePreKeyPub)) : nlohmann::ordered_json(nullptr);
    json["opkId"] = oneTimePreKeyId;
    return json;
}

} // namespace crypto
