#pragma once

#include "crypto/KeyStore.h"

namespace storage {
class SecretStore;
}

namespace crypto {

// The key store over secure storage: every name gets "e2ee." in front.
class PrefsKeyStore : public KeyStore
{
public:
    static constexpr auto kPrefix = "e2ee.";

    PrefsKeyStore();
    explicit PrefsKeyStore(storage::SecretStore &secrets);

    QCoro::Task<std::optional<QString>> read(QString name) override;
    QCoro::Task<bool> write(QString name, QString value) override;
    QCoro::Task<bool> remove(QString name) override;

private:
    storage::SecretStore &m_secrets;
};

} // namespace crypto
