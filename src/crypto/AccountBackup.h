#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace crypto {

// The password-derived vault key and the sealing of vault blobs (nonce | ciphertext | tag).
class AccountBackup
{
public:
    static constexpr int kIterations = 210000;
    static constexpr auto kSaltLabel = "mivra/kdf/strong/r3zq/";
    static constexpr int kMinBlobSize = 28;
    // The name of the stored vault key record in the key store.
    static constexpr auto kKeyRecordName = "backup.kek";

    // PBKDF2-HMAC-SHA256 on a worker thread; the event loop keeps running meanwhile.
    static QCoro::Task<QByteArray> deriveKey(QString password, QString userId);
    // The worker's function: [password, userId] in, 32 key bytes out. Never call it on the UI thread.
    static QByteArray deriveKeyWork(const QStringList &passwordAndUserId);

    static QByteArray seal(const QByteArray &key, const QByteArray &plaintext);
    // Nothing for a short blob, a failed tag or a key of the wrong size.
    static std::optional<QByteArray> open(const QByteArray &key, const QByteArray &blob);
    static std::optional<nlohmann::ordered_json> openJson(const QByteArray &key, const QByteArray &blob);

    // The stored record {"uid": userId, "k": base64 key}, and the key back from it when it
    // belongs to userId.
    static QString keyRecord(const QString &userId, const QByteArray &key);
    static std::optional<QByteArray> keyFromRecord(const QString &record, const QString &userId);
};

// The identity a vault holds, as read from its opened bundle: both seeds 32-byte base64 keys, and the
// pre-key counters that are whole numbers of zero or more. None when either seed is not such a key: the
// identity already stored is then kept.
struct IdentityBundle
{
    QString sign;
    QString dh;
    std::vector<std::pair<std::string, qint64>> counters;

    static std::optional<IdentityBundle> read(const nlohmann::ordered_json &bundle);
};

} // namespace crypto
