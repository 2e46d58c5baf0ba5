// Runs on a private D-Bus session with a throw-away keyring (talvik_add_keyring_test).
#include "storage/AuthTokenStore.h"
#include "storage/PrefsStore.h"
#include "storage/SecretService.h"
#include "storage/SecretStore.h"

#include "LogCapture.h"
#include "support/KeyringControl.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

using storage::AuthTokenStore;
using storage::PrefsStore;
using storage::SecretStore;

namespace {

// Members are built in declaration order and destroyed in reverse: m_prefs needs the path from
// m_dir, and m_secrets needs m_prefs. Keep that order when adding members.
class SecretStoreKeyringTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    PrefsStore m_prefs{m_dir.filePath(QStringLiteral("p.json"))};
    SecretStore m_secrets{m_prefs, QStringLiteral("talvik-keyring-test")};

    // Folds a read into value or nothing for tests where the keyring must be reachable. A failed
    // read is recorded as a test failure here, so an expected std::nullopt cannot pass merely
    // because the storage gave an error.
    std::optional<QString> read(const QString &name)
    {
        const storage::SecretOutcome outcome = QCoro::waitFor(m_secrets.read(name));
        EXPECT_FALSE(outcome.failed()) << outcome.error.toStdString();
        if (!outcome.ok())
            return std::nullopt;
        return outcome.text;
    }
};

TEST_F(SecretStoreKeyringTest, WriteReadDelete)
{
    // Mixes Cyrillic with an emoji outside the Basic Multilingual Plane (two UTF-16 units in a
    // QString), so an encoding slip on the way in or out would change the value.
    const QString value = QStringLiteral("ключ 🔑 value");
    ASSERT_TRUE(QCoro::waitFor(m_secrets.write(QStringLiteral("e2ee.e2ee.ik.sign.seed"), value)));
    EXPECT_EQ(read(QStringLiteral("e2ee.e2ee.ik.sign.seed")), value);
    EXPECT_TRUE(QCoro::waitFor(m_secrets.remove(QStringLiteral("e2ee.e2ee.ik.sign.seed"))));
    EXPECT_EQ(read(QStringLiteral("e2ee.e2ee.ik.sign.seed")), std::nullopt);
    // Removing a name that was never stored counts as success, so callers need not check for it
    // first.
    EXPECT_TRUE(QCoro::waitFor(m_secrets.remove(QStringLiteral("never.stored"))));
}

// A window that closes while the keyring still has to answer: the answer finds the call's own state, not
// the service object that is gone (under the sanitizers a use after free).
TEST_F(SecretStoreKeyringTest, AnAnswerAfterTheServiceHasGoneFindsNothingFreed)
{
    ASSERT_TRUE(QCoro::waitFor(m_secrets.write(QStringLiteral("late.key"), QStringLiteral("late value"))));
    // A separate service is used because the test has to destroy it. It carries the same name as
    // m_secrets, which is how it finds the entry written above.
    auto service = std::make_unique<storage::SecretService>(
        QStringLiteral("talvik-keyring-test"), std::chrono::milliseconds(5000));
    // QCoro tasks start when they are called, not when they are awaited, so both operations are
    // under way before the service is destroyed.
    QCoro::Task<storage::SecretOutcome> read = service->read(QStringLiteral("late.key"));
    QCoro::Task<storage::SecretOutcome> write = service->write(QStringLiteral("late.other"), QStringLiteral("x"));
    // Neither task has been awaited yet, so both results are collected only after their service is
    // gone.
    service.reset();
    const storage::SecretOutcome answer = QCoro::waitFor(std::move(read));
    EXPECT_EQ(answer.text, QStringLiteral("late value"));
    EXPECT_TRUE(QCoro::waitFor(std::move(write)).ok());
}

TEST_F(SecretStoreKeyringTest, PreferenceLeftOverMovesIntoSecureStorage)
{
    m_prefs.setString(QStringLiteral("talvik_token"), QStringLiteral("old-token"));
    // The token store reaches m_prefs through m_secrets, so it sees the preference planted above.
    AuthTokenStore tokens(m_secrets);
    EXPECT_EQ(QCoro::waitFor(tokens.load()), QStringLiteral("old-token"));
    // With the plain copy gone, the second load can succeed only if the first one really moved the
    // value.
    EXPECT_FALSE(m_prefs.contains(QStringLiteral("talvik_token")));
    EXPECT_EQ(QCoro::waitFor(tokens.load()), QStringLiteral("old-token")); // now from secure storage
}

TEST_F(SecretStoreKeyringTest, EmptySecureValueFallsBackToThePreference)
{
    // The empty write has to come before setString: a write also removes the plain copy of the
    // same name, so the other order would delete "kept" before the read.
    ASSERT_TRUE(QCoro::waitFor(m_secrets.write(QStringLiteral("e2ee.x"), QString())));
    m_prefs.setString(QStringLiteral("e2ee.x"), QStringLiteral("kept"));
    EXPECT_EQ(read(QStringLiteral("e2ee.x")), QStringLiteral("kept"));
    // The fallback also moves the value: the plain copy is gone, and the next read finds "kept"
    // where the empty value was.
    EXPECT_FALSE(m_prefs.contains(QStringLiteral("e2ee.x")));
    EXPECT_EQ(read(QStringLiteral("e2ee.x")), QStringLiteral("kept"));
}

TEST_F(SecretStoreKeyringTest, WriteRemovesAPlainCopy)
{
    // Planted so that save has something to remove. A stale copy left here could come back as the
    // token through the fallback to preferences.
    m_prefs.setString(QStringLiteral("talvik_token"), QStringLiteral("plain"));
    AuthTokenStore tokens(m_secrets);
    ASSERT_TRUE(QCoro::waitFor(tokens.save(QStringLiteral("fresh"))));
    EXPECT_FALSE(m_prefs.contains(QStringLiteral("talvik_token")));
    EXPECT_EQ(QCoro::waitFor(tokens.load()), QStringLiteral("fresh"));
    ASSERT_TRUE(QCoro::waitFor(tokens.save(QString()))); // an empty token clears
    EXPECT_EQ(QCoro::waitFor(tokens.load()), std::nullopt);
}

// The same keyring, locked, with nobody to answer its unlock prompt.
class SecretStoreLockedTest : public SecretStoreKeyringTest
{
protected:
    // Shares the preferences and the service name with the inherited m_secrets, so read() can
    // check what this store left behind. The last argument is only three seconds so that tests
    // against the locked keyring fail soon instead of hanging on the prompt.
    SecretStore m_impatient{
        m_prefs, QStringLiteral("talvik-keyring-test"), SecretStore::kTimeout, std::chrono::seconds(3)};
};

TEST_F(SecretStoreLockedTest, ReadIsAFailureNotNothingStored)
{
    AuthTokenStore tokens(m_impatient);
    // Saved while the keyring is still unlocked, so the locked read has a real token that it must
    // not report as missing.
    ASSERT_TRUE(QCoro::waitFor(tokens.save(QStringLiteral("the-token"))));
    ASSERT_TRUE(keyringtest::lockLogin());

    const storage::SecretOutcome token = QCoro::waitFor(tokens.read());
    EXPECT_TRUE(token.failed()) << int(token.kind);
    EXPECT_FALSE(token.error.isEmpty());
    // load() gives std::nullopt for a failure as well as for no token; only read() tells the two
    // apart.
    EXPECT_EQ(QCoro::waitFor(tokens.load()), std::nullopt);
    // Even a name that was never stored has to fail while locked. The same read turns into
    // NotFound after the unlock below.
    EXPECT_TRUE(QCoro::waitFor(m_impatient.read(QStringLiteral("never.stored"))).failed());

    ASSERT_TRUE(keyringtest::unlockLogin());
    EXPECT_EQ(QCoro::waitFor(tokens.load()), QStringLiteral("the-token"));
    EXPECT_EQ(QCoro::waitFor(tokens.read()).kind, storage::SecretOutcome::Kind::Ok);
    EXPECT_EQ(
        QCoro::waitFor(m_impatient.read(QStringLiteral("never.stored"))).kind, storage::SecretOutcome::Kind::NotFound);
}

TEST_F(SecretStoreLockedTest, WriteReportedFailedNeverLandsLater)
{
    AuthTokenStore tokens(m_impatient);
    // The old values make a late write visible: if a failed save or clear took effect after all,
    // the final reads would no longer find them.
    ASSERT_TRUE(QCoro::waitFor(tokens.save(QStringLiteral("old-token"))));
    ASSERT_TRUE(
        QCoro::waitFor(m_impatient.write(QStringLiteral("e2ee.e2ee.ik.sign.seed"), QStringLiteral("old-seed"))));
    ASSERT_TRUE(keyringtest::lockLogin());

    // Created after the successful writes, so it holds only what the four failing calls below
    // print.
    LogCapture log;
    EXPECT_FALSE(QCoro::waitFor(tokens.save(QStringLiteral("new-token"))));
    EXPECT_FALSE(
        QCoro::waitFor(m_impatient.write(QStringLiteral("e2ee.e2ee.ik.sign.seed"), QStringLiteral("new-seed"))));
    EXPECT_FALSE(QCoro::waitFor(m_impatient.write(QStringLiteral("e2ee.fresh"), QStringLiteral("v"))));
    EXPECT_FALSE(QCoro::waitFor(tokens.clear()));
    // One line for each failed call: two saves over old values, one write under a new name, one
    // clear. The assertion stops the test before front() could run on an empty list.
    ASSERT_EQ(log.lines().size(), 4) << log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        log.lines().front().startsWith(QStringLiteral("[SecretStore] secure write of \"talvik_token\" failed: ")));
    // Both replacement values start with "new-", so one search covers the token and the seed.
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("new-"))) << line.toStdString();
    EXPECT_TRUE(m_prefs.keys().isEmpty()); // nothing went to the plain preferences instead

    ASSERT_TRUE(keyringtest::unlockLogin());
    // qWait keeps the event loop running, which a plain sleep would not, so pending replies can
    // still be handled.
    QTest::qWait(500); // a write still running anywhere would land now
    // The old token proves two things at once: neither the failed save nor the failed clear took
    // effect later.
    EXPECT_EQ(read(QStringLiteral("talvik_token")), QStringLiteral("old-token"));
    EXPECT_EQ(read(QStringLiteral("e2ee.e2ee.ik.sign.seed")), QStringLiteral("old-seed"));
    EXPECT_EQ(read(QStringLiteral("e2ee.fresh")), std::nullopt);
}

} // namespace
