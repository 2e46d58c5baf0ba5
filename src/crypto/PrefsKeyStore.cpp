/*
 * Passes reads, writes and removals on to secure storage under prefixed names, and sorts read
 * outcomes into a value, nothing stored, or an exception.
 */
#include "crypto/PrefsKeyStore.h"

#include "crypto/CryptoError.h"

#include "storage/SecretStore.h"

namespace crypto {

PrefsKeyStore::PrefsKeyStore()
    : m_secrets(storage::SecretStore::instance())
{ }

PrefsKeyStore::PrefsKeyStore(storage::SecretStore &secrets)
    : m_secrets(secrets)
{ }

QCoro::Task<std::optional<QString>> PrefsKeyStore::read(QString name)
{
    const storage::SecretOutcome stored = co_await m_secrets.read(QLatin1String(kPrefix) + name);
    // Tested before ok(), or an unreadable keyring could fall through to nullopt and look like an
    // empty one.
    if (stored.failed())
        throw CryptoError("keys: secure storage could not be read: " + stored.error.toStdString());
    // An empty text counts as nothing stored.
    if (!stored.ok() || stored.text.isEmpty())
        co_return std::nullopt;
    co_return stored.text;
}

QCoro::Task<bool> PrefsKeyStore::write(QString name, QString value)
{
    co_return co_await m_secrets.write(QLatin1String(kPrefix) + name, value);
}

QCoro::Task<bool> PrefsKeyStore::remove(QString name)
{
    co_return co_await m_secrets.remove(QLatin1String(kPrefix) + name);
}

} // namespace crypto
