#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace crypto {

// Where the encryption layer keeps its texts. Writes and removals say whether they stuck. A read
// that cannot tell what is stored (a locked or unreachable keyring) throws CryptoError: taking it
// for "nothing stored" would make new keys in place of the stored ones.
class KeyStore
{
public:
    virtual ~KeyStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    virtual QCoro::Task<bool> write(QString name, QString value) = 0;
    virtual QCoro::Task<bool> remove(QString name) = 0;
};

} // namespace crypto
