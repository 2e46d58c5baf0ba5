#pragma once

#include "storage/SecretService.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace storage {

class SecretStore;

// The session token, kept in secure storage under "talvik_token".
class AuthTokenStore
{
public:
    static constexpr auto kKey = "talvik_token";

    explicit AuthTokenStore(SecretStore &secrets);
    static AuthTokenStore &instance();

    // The token, or nothing when none (or an empty one) is stored or reading fails.
    QCoro::Task<std::optional<QString>> load();
    // The same read, telling a stored-nothing (NotFound) from a read that failed (a locked keyring).
    QCoro::Task<SecretOutcome> read();
    // An empty token clears. True when the change reached secure storage.
    QCoro::Task<bool> save(QString token);
    QCoro::Task<bool> clear();

private:
    SecretStore &m_secrets;
};

} // namespace storage
