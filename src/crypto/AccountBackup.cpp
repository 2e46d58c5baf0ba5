/*
 * Derives the vault key from a password, seals and opens blobs with it, and keeps it as a text
 * record tied to one user. A blob carries its own nonce in front, so the key is all that open()
 * needs besides the blob. The readers report bad input as an empty optional instead of a partial
 * result, except that IdentityBundle skips single bad counters.
 */
#include "crypto/AccountBackup.h"

#include "crypto/Primitives.h"

#include "util/JsonText.h"

namespace crypto {

using Json = nlohmann::ordered_json;

QByteArray AccountBackup::deriveKeyWork(const QStringList &passwordAndUserId)
{
    const QString password = passwordAndUserId.value(0);
    const QString userId = passwordAndUserId.value(1);
    // The user id in the salt gives two users with the same password different keys. A change to
    // the label, the iterations or this order gives another key, and blobs sealed before would no
    // longer open.
    const QByteArray salt = QByteArray(kSaltLabel) + userId.toUtf8();
    return Primitives::pbkdf2Sha256(password.toUtf8(), salt, kIterations, 32);
}

QByteArray AccountBackup::seal(const QByteArray &key, const QByteArray &plaintext)
{
    // A new nonce for each blob, as repeating one under the same key breaks an AEAD cipher.
    const QByteArray nonce = Primitives::randomBytes(Primitives::kNonceSize);
    return nonce + Primitives::aeadSeal(key, nonce, plaintext);
}

std::optional<QByteArray> AccountBackup::open(const QByteArray &key, const QByteArray &blob)
{
    // Checked before the split below: a blob of 27 bytes is refused here, one of 28 goes on to the
    // tag check.
    if (blob.size() < kMinBlobSize || key.size() != Primitives::kKeySize)
        return std::nullopt;
    return Primitives::aeadOpen(key, blob.left(Primitives::kNonceSize), blob.mid(Primitives::kNonceSize));
}

std::optional<Json> AccountBackup::openJson(const QByteArray &key, const QByteArray &blob)
{
    const auto bytes = open(key, blob);
    if (!bytes)
        return std::nullopt;
    return util::parseJsonText<Json>(*bytes);
}

QString AccountBackup::keyRecord(const QString &userId, const QByteArray &key)
{
    Json json = Json::object();
    json["uid"] = userId.toStdString();
    json["k"] = Primitives::toBase64(key).toStdString();
    return QString::fromStdString(json.dump());
}

std::optional<QByteArray> AccountBackup::keyFromRecord(const QString &record, const QString &userId)
{
    const std::optional<Json> parsed = util::parseJsonText<Json>(record.toUtf8());
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    const Json &json = *parsed;
    const auto uid = json.find("uid");
    const auto k = json.find("k");
    if (uid == json.end() || k == json.end() || !uid->is_string() || !k->is_string())
        return std::nullopt;
    // A record left by another account is refused, so its key is not tried on this user's blobs.
    if (QString::fromStdString(uid->get<std::string>()) != userId)
        return std::nullopt;
    const auto key = Primitives::fromBase64(QString::fromStdString(k->get<std::string>()));
    // Valid base64 can still hold too few or too many bytes for a key.
    if (!key || key->size() != Primitives::kKeySize)
        return std::nullopt;
    return key;
}

std::optional<IdentityBundle> IdentityBundle::read(const nlohmann::ordered_json &bundle)
{
    if (!bundle.is_object())
        return std::nullopt;
    // Decodes the seed just to check its length; the result is the base64 text as it was stored.
    const auto seed = [&](const char *name) -> std::optional<QString> {
        const auto it = bundle.find(name);
        if (it == bundle.end() || !it->is_string())
            return std::nullopt;
        const QString text = QString::fromStdString(it->get<std::string>());
        const auto bytes = Primitives::fromBase64(text);
        if (!bytes || bytes->size() != Primitives::kKeySize)
            return std::nullopt;
        return text;
    };
    const std::optional<QString> sign = seed("sign");
    const std::optional<QString> dh = seed("dh");
    if (!sign || !dh)
        return std::nullopt;
    IdentityBundle out{*sign, *dh, {}};
    if (const auto counters = bundle.find("counters"); counters != bundle.end() && counters->is_object()) {
        // A bad counter is skipped without failing the bundle: {"a": 3, "b": -1, "c": 2.5} leaves
        // a = 3 alone. With no counters object the list stays empty.
        for (auto it = counters->begin(); it != counters->end(); ++it) {
            if (it->is_number_integer() && it->get<qint64>() >= 0)
                out.counters.emplace_back(it.key(), it->get<qint64>());
        }
    }
    return out;
}

} // namespace crypto
