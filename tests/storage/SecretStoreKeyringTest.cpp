// Runs on a private D-Bus session with a throw-away keyring (talvik_add_keyring_test).
#include "storage/AuthTokenStore.h"
#include "storage/PrefsStore.h"
#include "storage/SecretStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using services::AuthTokenStore;
using services::PrefsStore;
using services::SecretStore;

namespace {

class SecretStoreKeyringTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    PrefsStore m_prefs{m_dir.filePath(QStringLiteral("p.json"))};
    SecretStore m_secrets{m_prefs, QStringLiteral("talvik-keyring-test")};

    std::optional<QString> read(const QString &name) { return QCoro::waitFor(m_secrets.read(name)); }
};

TEST_F(SecretStoreKeyringTest, WriteReadDelete)
{
    const QString value = QStringLiteral("ключ 🔑 value");
    ASSERT_TRUE(QCoro::waitFor(m_secrets.write(QStringLiteral("e2ee.e2ee.ik.sign.seed"), value)));
    EXPECT_EQ(read(QStringLiteral("e2ee.e2ee.ik.sign.seed")), value);
    EXPECT_TRUE(QCoro::waitFor(m_secrets.remove(QStringLiteral("e2ee.e2ee.ik.sign.seed"))));
    EXPECT_EQ(read(QStringLiteral("e2ee.e2ee.ik.sign.seed")), std::nullopt);
    EXPECT_TRUE(QCoro::waitFor(m_secrets.remove(QStringLiteral("never.stored"))));
}

TEST_F(SecretStoreKeyringTest, PreferenceLeftOverMovesIntoSecureStorage)
{
    m_prefs.setString(QStringLiteral("talvik_token"), QStringLiteral("old-token"));
    AuthTokenStore tokens(m_secrets);
    EXPECT_EQ(QCoro::waitFor(tokens.load()), QStringLiteral("old-token"));
    EXPECT_FALSE(m_prefs.contains(QStringLiteral("talvik_token")));
    EXPECT_EQ(QCoro::waitFor(tokens.load()), QStringLiteral("old-token")); // now from secure storage
}

TEST_F(SecretStoreKeyringTest, EmptySecureValueFallsBackToThePreference)
{
    ASSERT_TRUE(QCoro::waitFor(m_secrets.write(QStringLiteral("e2ee.x"), QString())));
    m_prefs.setString(QStringLiteral("e2ee.x"), QStringLiteral("kept"));
    EXPECT_EQ(read(QStringLiteral("e2ee.x")), QStringLiteral("kept"));
    EXPECT_FALSE(m_prefs.contains(QStringLiteral("e2ee.x")));
    EXPECT_EQ(read(QStringLiteral("e2ee.x")), QStringLiteral("kept"));
}

TEST_F(SecretStoreKeyringTest, WriteRemovesAPlainCopy)
{
    m_prefs.setString(QStringLiteral("talvik_token"), QStringLiteral("plain"));
    AuthTokenStore tokens(m_secrets);
    ASSERT_TRUE(QCoro::waitFor(tokens.save(QStringLiteral("fresh"))));
    EXPECT_FALSE(m_prefs.contains(QStringLiteral("talvik_token")));
    EXPECT_EQ(QCoro::waitFor(tokens.load()), QStringLiteral("fresh"));
    ASSERT_TRUE(QCoro::waitFor(tokens.save(QString()))); // an empty token clears
    EXPECT_EQ(QCoro::waitFor(tokens.load()), std::nullopt);
}

} // namespace
