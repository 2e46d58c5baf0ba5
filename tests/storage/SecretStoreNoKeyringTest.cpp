// Secure storage that cannot be reached: the session bus points nowhere for this whole binary.
#include "storage/AuthTokenStore.h"
#include "storage/PrefsStore.h"
#include "storage/SecretStore.h"

#include "LogCapture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using storage::AuthTokenStore;
using storage::PrefsStore;
using storage::SecretStore;

namespace {

// Runs during static initialisation, before main starts any test, so the address is in place
// before a test opens the session bus. Setting it later could be too late, as Qt keeps a session
// connection once made.
const bool kNoBus = [] {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/talvik-test-bus");
    return true;
}();

class SecretStoreNoKeyringTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    PrefsStore m_prefs{m_dir.filePath(QStringLiteral("p.json"))};
    SecretStore m_secrets{m_prefs, QStringLiteral("talvik-test")};
};

TEST_F(SecretStoreNoKeyringTest, WriteFailsLoudlyAndStoresNothing)
{
    ASSERT_TRUE(kNoBus);
    LogCapture log;
    // The write has to report failure and must not fall back to the plain preferences, where the
    // secret would lie readable on disk.
    EXPECT_FALSE(QCoro::waitFor(m_secrets.write(QStringLiteral("e2ee.k"), QStringLiteral("secret-value"))));
    EXPECT_FALSE(m_prefs.contains(QStringLiteral("e2ee.k")));
    // Asserted, not expected, because front() on an empty list is undefined.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("[SecretStore] secure write of \"e2ee.k\" failed: ")))
        << log.lines().front().toStdString();
    // The log line may name the key but never carry the value.
    EXPECT_FALSE(log.lines().front().contains(QStringLiteral("secret-value")));
    // Unreachable secure storage cannot say "nothing stored".
    const storage::SecretOutcome read = QCoro::waitFor(m_secrets.read(QStringLiteral("e2ee.k")));
    EXPECT_TRUE(read.failed());
    EXPECT_FALSE(read.error.isEmpty());
}

TEST_F(SecretStoreNoKeyringTest, LeftOverPreferenceIsStillFoundAndKept)
{
    m_prefs.setString(QStringLiteral("talvik_token"), QStringLiteral("tok"));
    AuthTokenStore tokens(m_secrets);
    // An unreachable keyring does not hide a token that is still in the preferences; load falls
    // back to it.
    EXPECT_EQ(QCoro::waitFor(tokens.load()), QStringLiteral("tok"));
    // The move into secure storage failed, so the value stays where it was for the next try.
    EXPECT_EQ(m_prefs.getString(QStringLiteral("talvik_token")), QStringLiteral("tok"));

    // An empty preference counts as no token: load gives std::nullopt, not an empty string.
    m_prefs.setString(QStringLiteral("talvik_token"), QString());
    EXPECT_EQ(QCoro::waitFor(tokens.load()), std::nullopt);
}

TEST_F(SecretStoreNoKeyringTest, DeleteLogsAndStillRemovesThePreference)
{
    m_prefs.setString(QStringLiteral("talvik_token"), QStringLiteral("tok"));
    LogCapture log;
    AuthTokenStore tokens(m_secrets);
    // The result is false because the secure delete failed, yet the plain copy goes all the same.
    // Success of one half does not depend on the other.
    EXPECT_FALSE(QCoro::waitFor(tokens.clear()));
    EXPECT_FALSE(m_prefs.contains(QStringLiteral("talvik_token")));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(
        log.lines().front().startsWith(QStringLiteral("[SecretStore] secure delete of \"talvik_token\" failed: ")));
}

} // namespace
