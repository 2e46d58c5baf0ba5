// The key vault the service keeps for the account: the stored vault-key record, the sealed blobs (history
// entries and the identity bundle) and the bundle's identity as imported. The first byte picks which;
// nothing crashes, a blob opens only under its key, and an identity read has two 32-byte keys.
#include "crypto/AccountBackup.h"
#include "crypto/Primitives.h"

#include "util/JsonText.h"

#include <cstddef>
#include <cstdint>

using crypto::AccountBackup;
using crypto::Primitives;

namespace {

void checkIdentity(const nlohmann::ordered_json &bundle)
{
    const std::optional<crypto::IdentityBundle> identity = crypto::IdentityBundle::read(bundle);
    if (!identity)
        return;
    for (const QString &seed : {identity->sign, identity->dh}) {
        const auto bytes = Primitives::fromBase64(seed);
        if (!bytes || bytes->size() != Primitives::kKeySize)
            __builtin_trap();
    }
    for (const auto &[name, value] : identity->counters) {
        if (value < 0)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QByteArray key(Primitives::kKeySize, 'k');
    switch (data[0] % 4) {
    case 0: {
        const QString record = QString::fromUtf8(bytes);
        if (const auto found = AccountBackup::keyFromRecord(record, QStringLiteral("u1"))) {
            if (found->size() != Primitives::kKeySize
                || AccountBackup::keyFromRecord(
                       AccountBackup::keyRecord(QStringLiteral("u1"), *found), QStringLiteral("u1"))
                    != found)
                __builtin_trap();
        }
        break;
    }
    case 1:
        // A blob from the service under the account's key (a forged one fails its tag).
        if (const auto opened = AccountBackup::openJson(key, bytes))
            checkIdentity(*opened);
        (void)AccountBackup::open(bytes.left(Primitives::kKeySize), bytes);
        break;
    case 2:
        // What an opened identity bundle may hold.
        if (const auto bundle = util::parseJsonText<nlohmann::ordered_json>(bytes))
            checkIdentity(*bundle);
        break;
    default: {
        const QByteArray sealed = AccountBackup::seal(key, bytes);
        if (AccountBackup::open(key, sealed) != bytes
            || AccountBackup::open(QByteArray(Primitives::kKeySize, 'x'), sealed))
            __builtin_trap();
        break;
    }
    }
    return 0;
}
