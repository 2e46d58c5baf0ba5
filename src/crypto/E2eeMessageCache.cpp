/*
 * Keeps opened message texts in memory and, sealed, in the preference store. setAccount() has to
 * run first, because it sets the account tag and obtains the key; while m_key is empty, put()
 * reaches memory only. get() tries memory, the sealed entry, the older plain entry and then a
 * lookup by ciphertext hash, and files what it finds under the message id. exportAll() and
 * importEntries() carry texts out and in as a whole.
 */
#include "crypto/E2eeMessageCache.h"

#include "crypto/CryptoError.h"
#include "crypto/KeyStore.h"
#include "crypto/Primitives.h"
#include "storage/PrefsStore.h"
#include "util/JsonText.h"

#include <QLoggingCategory>

namespace crypto {

Q_LOGGING_CATEGORY(lcMessageCache, "app.crypto.cache")

E2eeMessageCache::E2eeMessageCache(storage::PrefsStore &prefs, KeyStore &keys)
    : m_prefs(&prefs)
    , m_keys(keys)
{ }

// Half of the SHA-256 digest, 16 bytes, becomes 24 characters of URL-safe base64 including the
// padding, so the name has a fixed length whatever the ciphertext's size.
QString E2eeMessageCache::blobKey(const QString &ciphertext)
{
    const QByteArray digest = Primitives::sha256(ciphertext.toUtf8()).left(16);
    return QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding));
}

// The tag is 16 hex digits and holds no dot, so the text after the second dot is the message id.
// The whole name also serves as associated data when sealing.
QString E2eeMessageCache::sealedKey(const QString &messageId) const
{
    return QLatin1String(kSealedPrefix) + m_accountTag + QLatin1Char('.') + messageId;
}

std::optional<QString> E2eeMessageCache::readSealed(const QString &prefKey) const
{
    if (!canPersist())
        return std::nullopt;
    const auto stored = m_prefs->getString(prefKey);
    if (!stored)
        return std::nullopt;
    const auto blob = Primitives::fromBase64(*stored);
    // The blob is the nonce followed by the sealed text with its tag. Anything shorter than both
    // cannot be an entry; exactly that length is an empty text.
    if (!blob || blob->size() < Primitives::kNonceSize + Primitives::kTagSize)
        return std::nullopt;
    const auto plain = Primitives::aeadOpen(
        m_key, blob->left(Primitives::kNonceSize), blob->mid(Primitives::kNonceSize), prefKey.toUtf8());
    if (!plain)
        return std::nullopt;
    return util::textFromUtf8(std::string_view(plain->constData(), size_t(plain->size())));
}

// Callers check canPersist() first, so m_key is set here.
void E2eeMessageCache::writeSealed(const QString &messageId, const QString &plaintext)
{
    if (!m_prefs)
        return;
    const QString prefKey = sealedKey(messageId);
    // A fresh nonce for each write is required, because the same key seals every entry of the
    // account.
    const QByteArray nonce = Primitives::randomBytes(Primitives::kNonceSize);
    // The entry's own name is authenticated, so entries cannot be swapped between ids or accounts.
    const QByteArray sealed = nonce + Primitives::aeadSeal(m_key, nonce, plaintext.toUtf8(), prefKey.toUtf8());
    m_prefs->setString(prefKey, Primitives::toBase64(sealed));
}

// A second call with the same id returns at once, even if the first is still waiting for the key.
QCoro::Task<void> E2eeMessageCache::setAccount(QString userId)
{
    if (userId == m_userId)
        co_return;
    // All state is switched before the first co_await, so a get() or put() that runs during the
    // key read cannot meet the former account's texts or key.
    m_byId.clear();
    m_byBlob.clear();
    m_key.clear();
    m_userId = userId;
    m_accountTag.clear();
    if (userId.isEmpty())
        co_return;
    m_accountTag = QString::fromLatin1(Primitives::sha256(userId.toUtf8()).left(8).toHex());

    const QString name = QLatin1String(kKeyNamePrefix) + userId;
    std::optional<QString> stored;
    bool unreadable = false;
    try {
        stored = co_await m_keys.read(name);
    } catch (const CryptoError &) {
        unreadable = true;
    }
    if (userId != m_userId || !m_prefs)
        co_return; // switched again meanwhile, or the store is gone
    if (unreadable) {
        // The key may well be stored: a new one would orphan every sealed entry.
        qCWarning(lcMessageCache).noquote().nospace()
            << "[E2eeMessageCache] cache key unavailable; opened texts are kept in memory only";
        co_return;
    }
    if (stored) {
        const auto key = Primitives::fromBase64(*stored);
        // A stored value that is no key of the right size falls through to the search for sealed
        // entries below.
        if (key && key->size() == Primitives::kKeySize) {
            m_key = *key;
            co_return;
        }
    }
    // Sealed entries without their key: secure storage is unreachable right now. Minting a new key
    // would orphan them, so this run keeps opened texts in memory only.
    const QString sealedPrefix = QLatin1String(kSealedPrefix) + m_accountTag + QLatin1Char('.');
    for (const QString &k : m_prefs->keys()) {
        if (k.startsWith(sealedPrefix)) {
            qCWarning(lcMessageCache).noquote().nospace()
                << "[E2eeMessageCache] cache key unavailable; opened texts are kept in memory only";
            co_return;
        }
    }
    const QByteArray fresh = Primitives::randomBytes(Primitives::kKeySize);
    const bool written = co_await m_keys.write(name, Primitives::toBase64(fresh));
    // The key is used only once it is known to be stored, since entries sealed with a lost key
    // could not be opened in a later run. The account is compared again because it may have
    // changed during the write.
    if (written && userId == m_userId)
        m_key = fresh;
}

QCoro::Task<std::optional<QString>> E2eeMessageCache::get(QString messageId, QString ciphertext)
{
    // An empty id is never inserted into m_byId, so such a call goes on to the ciphertext lookup.
    if (const auto it = m_byId.constFind(messageId); it != m_byId.cend())
        co_return *it;

    if (!messageId.isEmpty()) {
        if (const auto sealed = readSealed(sealedKey(messageId))) {
            m_byId.insert(messageId, *sealed);
            co_return sealed;
        }
        const QString legacyKey = QLatin1String(kLegacyPrefix) + messageId;
        if (const auto legacy = m_prefs ? m_prefs->getString(legacyKey) : std::nullopt) {
            m_byId.insert(messageId, *legacy);
            // The plain entry is removed only after the sealed one is written; without a key it
            // stays where it is and is served from there.
            if (canPersist()) {
                writeSealed(messageId, *legacy);
                m_prefs->remove(legacyKey);
            }
            co_return legacy;
        }
    }

    // From here the text is found by its ciphertext, which helps when the message id is new or
    // empty.
    if (ciphertext.isEmpty())
        co_return std::nullopt;
    const QString blob = blobKey(ciphertext);
    std::optional<QString> hit;
    if (const auto it = m_byBlob.constFind(blob); it != m_byBlob.cend()) {
        hit = *it;
    } else if (const auto stored = m_prefs ? m_prefs->getString(QLatin1String(kBlobPrefix) + blob) : std::nullopt) {
        m_byBlob.insert(blob, *stored);
        hit = stored;
    }
    // Filing the hit under its id lets the next call end at the memory lookup.
    if (hit && !messageId.isEmpty())
        co_await put(messageId, *hit);
    co_return hit;
}

QCoro::Task<void> E2eeMessageCache::put(QString messageId, QString plaintext)
{
    if (messageId.isEmpty())
        co_return;
    m_byId.insert(messageId, plaintext);
    if (canPersist())
        writeSealed(messageId, plaintext);
    co_return;
}

// Starts from the texts in memory and adds the stored ones, moving plain entries into the sealed
// form on the way.
QCoro::Task<QHash<QString, QString>> E2eeMessageCache::exportAll()
{
    QHash<QString, QString> all = m_byId;
    if (!m_prefs)
        co_return all;
    const QString sealedPrefix = QLatin1String(kSealedPrefix) + m_accountTag + QLatin1Char('.');
    // The prefix ends in a dot, so sealed names, which have an "s" in that place, do not match it.
    const QLatin1String legacyPrefix(kLegacyPrefix);
    for (const QString &key : m_prefs->keys()) {
        if (canPersist() && key.startsWith(sealedPrefix)) {
            // Entries that do not open with the current key are left out.
            if (const auto text = readSealed(key))
                all.insert(key.mid(sealedPrefix.size()), *text);
        } else if (key.startsWith(legacyPrefix)) {
            const auto text = m_prefs->getString(key);
            if (!text)
                break; // not a text: the walk ends here
            const QString id = key.mid(legacyPrefix.size());
            all.insert(id, *text);
            if (canPersist() && !id.isEmpty()) {
                writeSealed(id, *text);
                m_prefs->remove(key);
            }
        }
    }
    co_return all;
}

QCoro::Task<int> E2eeMessageCache::importEntries(QHash<QString, QString> entries)
{
    int added = 0;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        // Texts already in memory are kept over the imported ones and are not counted.
        if (it.key().isEmpty() || m_byId.contains(it.key()))
            continue;
        co_await put(it.key(), it.value());
        ++added;
    }
    co_return added;
}

} // namespace crypto
