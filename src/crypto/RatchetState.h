#pragma once

#include "crypto/KeyPair.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace crypto {

// One Double Ratchet session, receiving side only. decrypt() either opens a message and advances
// the session, or throws CryptoError and leaves the session exactly as it was.
class RatchetState
{
public:
    static constexpr int kMaxSkip = 1000;

    QByteArray dhsSeed;
    QByteArray dhsPub;
    std::optional<QByteArray> dhrPub;
    QByteArray rk;
    std::optional<QByteArray> cks;
    std::optional<QByteArray> ckr;
    qint64 ns = 0;
    qint64 nr = 0;
    qint64 pn = 0;
    // Skipped-key name ("<base64 peer ratchet key>|<n>") to message key, oldest first.
    std::vector<std::pair<QString, QByteArray>> skipped;

    static RatchetState responder(const QByteArray &sharedSecret, const KeyPair &signedPreKey);

    QByteArray decrypt(const QString &messageText);

    nlohmann::ordered_json toJson() const;
    static RatchetState fromJson(const nlohmann::ordered_json &json); // throws CryptoError

    // The root-key step: (new root key, chain key).
    static std::pair<QByteArray, QByteArray> kdfRk(const QByteArray &rootKey, const QByteArray &dhOut);
    // The chain-key step: (next chain key, message key).
    static std::pair<QByteArray, QByteArray> kdfCk(const QByteArray &chainKey);
    // The bytes a ratchet message authenticates: its compact JSON without "ct", in received order.
    static QByteArray associatedData(const nlohmann::ordered_json &message);

    bool operator==(const RatchetState &) const = default;

private:
    QByteArray decryptImpl(const QString &messageText);
    void skipMessageKeys(qint64 until);
    void dhRatchet(const QByteArray &peerPub);
    std::optional<QByteArray> takeSkipped(const QString &name);
};

} // namespace crypto
