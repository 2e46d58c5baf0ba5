// Runs on a private D-Bus session with a throw-away keyring that the test locks.
#include "crypto/CryptoError.h"
#include "crypto/E2eeKeyManager.h"
#include "crypto/PrefsKeyStore.h"

#include "storage/PrefsStore.h"
#include "storage/SecretStore.h"

#include "support/KeyringControl.h"
#include "support/Wait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using crypto::E2eeKeyManager;

namespace {

TEST(E2eeKeyManagerLockedKeyring, IdentityOutlivesALockedKeyring)
{
    QTemporaryDir dir;
    storage::PrefsStore prefs(dir.filePath(QStringLiteral("p.json")));
    // A loaded test machine can take the keyring seconds to answer; the unlock prompt nobody answers is given
    // up after 3 s.
    storage::SecretStore secrets(
        prefs, QStringLiteral("talvik-keyring-test"), std::chrono::seconds(10), std::chrono::seconds(3));
    const auto keys = [&] { return E2eeKeyManager(std::make_unique<crypto::PrefsKeyStore>(secrets)); };

    E2eeKeyManager first = keys();
    const crypto::LocalIdentity identity = wait(first.ensureIdentity());
    ASSERT_TRUE(first.persistent()) << "the new identity did not reach the keyring";

    ASSERT_TRUE(keyringtest::lockLogin()) << "the keyring did not lock";
    E2eeKeyManager restarted = keys(); // a new start while the keyring is locked
    EXPECT_THROW(wait(restarted.ensureIdentity()), crypto::CryptoError);
    EXPECT_THROW(wait(restarted.ensureDeviceId()), crypto::CryptoError);

    ASSERT_TRUE(keyringtest::unlockLogin()) << "the keyring did not unlock";
    E2eeKeyManager unlocked = keys();
    const crypto::LocalIdentity after = wait(unlocked.ensureIdentity());
    EXPECT_EQ(after.sign.publicKey, identity.sign.publicKey);
    EXPECT_EQ(after.dh.publicKey, identity.dh.publicKey);
    EXPECT_EQ(wait(restarted.ensureIdentity()).sign.publicKey, identity.sign.publicKey);
}

} // namespace
