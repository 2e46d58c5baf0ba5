#pragma once

#include "storage/PrefsStore.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace crypto {

class KeyStore;

// Every plaintext this device opened, by message id, in memory and in the preference store.
// Stored entries are sealed with a per-account key kept in secure storage and filed per account,
// so texts are never on disk in the clear and one account never sees another's. Entries of the
// older plain form ("e2eept." + id) are read once and moved into the sealed form.
class E2eeMessageCache
{
public:
    static constexpr auto kLegacyPrefix = "e2eept.";
    static constexpr auto kSealedPrefix = "e2eepts.";
    static constexpr auto kBlobPrefix = "e2eeptblob.";
    static constexpr auto kKeyNamePrefix = "cache.key.";

    E2eeMessageCache(storage::PrefsStore &prefs, KeyStore &keys);

    // Switches to the account's texts (memory is emptied when the account changes).
    QCoro::Task<void> setAccount(QString userId);
    QString account() const { return m_userId; }

    QCoro::Task<std::optional<QString>> get(QString messageId, QString ciphertext);
    QCoro::Task<void> put(QString messageId, QString plaintext);
    QCoro::Task<QHash<QString, QString>> exportAll();
    QCoro::Task<int> importEntries(QHash<QString, QString> entries);

    static QString blobKey(const QString &ciphertext);
    const QHash<QString, QString> &byId() const { return m_byId; }

private:
    QString sealedKey(const QString &messageId) const;
    std::optional<QString> readSealed(const QString &prefKey) const;
    void writeSealed(const QString &messageId, const QString &plaintext);
    bool canPersist() const { return !m_key.isEmpty() && m_prefs; }

    // The store may go with its window while a key read is still pending: then texts stay in memory.
    QPointer<storage::PrefsStore> m_prefs;
    KeyStore &m_keys;
    QString m_userId;
    QString m_accountTag;
    QByteArray m_key; // empty while no account is set or its key could not be kept
    QHash<QString, QString> m_byId;
    QHash<QString, QString> m_byBlob;
};

} // namespace crypto
