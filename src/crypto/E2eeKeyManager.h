#pragma once

#include "crypto/KeyStore.h"
#include "crypto/LocalIdentity.h"
#include "crypto/RatchetState.h"

#include <QHash>
#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace crypto {

// Names and formats of every stored item of the encryption layer, and the small policies around
// them. The store is the source of truth; the only thing kept in memory is what secure storage
// refused to take, so that a failing keyring neither loses keys mid-session nor hides the failure.
class E2eeKeyManager
{
public:
    explicit E2eeKeyManager(std::unique_ptr<KeyStore> store);

    static QString sessionKey(const QString &userId, const QString &deviceId);

    QCoro::Task<LocalIdentity> ensureIdentity();
    QCoro::Task<KeyPair> signedPreKeyPair(LocalIdentity identity);
    QCoro::Task<qint64> rotateSignedPreKey(LocalIdentity identity);
    QCoro::Task<std::optional<KeyPair>> consumeOneTimePreKey(qint64 id);
    QCoro::Task<QString> ensureDeviceId();

    QCoro::Task<std::optional<RatchetState>> loadSession(QString key);
    QCoro::Task<void> saveSession(QString key, RatchetState state);
    QCoro::Task<void> deleteSession(QString key);
    QCoro::Task<std::optional<bool>> sessionInitiatedByMe(QString key);
    QCoro::Task<void> markSessionInitiator(QString key, bool byMe);

    // Nothing on first sight, true when unchanged, false when it changed (the new key is pinned).
    QCoro::Task<std::optional<bool>> pinPeerIdentity(QString userId, QByteArray identitySignPub);
    QCoro::Task<int> bumpDecryptFailure(QString key);
    QCoro::Task<void> resetDecryptFailure(QString key);
    QCoro::Task<void> markEncryptionEstablished(QString peerUserId);
    QCoro::Task<void> clearAllSessions();
    QCoro::Task<bool> importIdentityBundle(nlohmann::ordered_json bundle);
    QCoro::Task<void> bindOwner(QString userId);

    // Raw access for items other layers keep under the same prefix (the vault key record).
    QCoro::Task<std::optional<QString>> readItem(QString name);
    QCoro::Task<bool> writeItem(QString name, QString value);

    // False once secure storage refused a write: keys then last only as long as this object.
    bool persistent() const { return m_persistent; }

private:
    QCoro::Task<std::optional<QString>> get(QString name);
    QCoro::Task<bool> put(QString name, QString value);
    QCoro::Task<void> drop(QString name);
    QCoro::Task<nlohmann::ordered_json> counters();
    QCoro::Task<QStringList> sessionIndex();

    std::unique_ptr<KeyStore> m_store;
    // Values secure storage did not take (nothing = deleted here but still stored there).
    QHash<QString, std::optional<QString>> m_sessionOnly;
    bool m_persistent = true;
};

} // namespace crypto
