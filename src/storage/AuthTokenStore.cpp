/*
 * Keeps the session token under one fixed key of the secret store, with load built on read and an
 * empty token treated as no token in both directions.
 */
#include "storage/AuthTokenStore.h"

#include "storage/SecretStore.h"

namespace storage {

AuthTokenStore::AuthTokenStore(SecretStore &secrets)
    : m_secrets(secrets)
{ }

AuthTokenStore &AuthTokenStore::instance()
{
    static AuthTokenStore shared(SecretStore::instance());
    return shared;
}

QCoro::Task<std::optional<QString>> AuthTokenStore::load()
{
    const SecretOutcome token = co_await read();
    if (!token.ok())
        co_return std::nullopt;
    co_return token.text;
}

QCoro::Task<SecretOutcome> AuthTokenStore::read()
{
    SecretOutcome token = co_await m_secrets.read(QString::fromLatin1(kKey));
    // An empty stored text becomes NotFound, so callers need no emptiness check of their own.
    if (token.ok() && token.text.isEmpty())
        token.kind = SecretOutcome::Kind::NotFound;
    co_return token;
}

// Taken by value so the coroutine owns its copy while suspended.
QCoro::Task<bool> AuthTokenStore::save(QString token)
{
    if (token.isEmpty())
        co_return co_await clear();
    co_return co_await m_secrets.write(QString::fromLatin1(kKey), token);
}

QCoro::Task<bool> AuthTokenStore::clear()
{
    co_return co_await m_secrets.remove(QString::fromLatin1(kKey));
}

} // namespace storage
