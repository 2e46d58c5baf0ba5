/*
 * Checks sealing, JSON opening, the per-user key record and password key derivation of
 * AccountBackup. One fixed 32-byte key serves the sealing and record tests. Unusable input is
 * expected as std::nullopt rather than an exception, so a failed open stays distinct from an
 * opened payload that is empty.
 */
#include "crypto/AccountBackup.h"
#include "crypto/Primitives.h"

#include "support/Wait.h"

#include <QTimer>

#include <gtest/gtest.h>

using crypto::AccountBackup;
using crypto::Primitives;

namespace {

const QByteArray kKey(32, '\x42');

TEST(AccountBackupTest, SealLayoutAndOpen)
{
    const QByteArray empty = AccountBackup::seal(kKey, {});
    // Sealing adds a fixed 12 + 16 = 28 bytes, so even an empty payload fills 28, and 27 bytes are
    // too short to open.
    EXPECT_EQ(empty.size(), 28);
    EXPECT_EQ(AccountBackup::open(kKey, empty), QByteArray());
    EXPECT_EQ(AccountBackup::open(kKey, empty.left(27)), std::nullopt);

    const QByteArray a = AccountBackup::seal(kKey, "same bytes");
    const QByteArray b = AccountBackup::seal(kKey, "same bytes");
    EXPECT_EQ(a.size(), 12 + 10 + 16);
    // Equal input must not give equal output, yet both results open with the same key.
    EXPECT_NE(a, b);
    EXPECT_EQ(AccountBackup::open(kKey, a), QByteArray("same bytes"));
    EXPECT_EQ(AccountBackup::open(kKey, b), QByteArray("same bytes"));
    EXPECT_EQ(AccountBackup::open(QByteArray(32, '\x43'), a), std::nullopt); // wrong key
    EXPECT_EQ(AccountBackup::open(QByteArray(5, 'x'), a), std::nullopt);
}

TEST(AccountBackupTest, OpenJson)
{
    EXPECT_EQ(AccountBackup::openJson(kKey, AccountBackup::seal(kKey, "[1,\"x\"]")),
        nlohmann::ordered_json::parse("[1,\"x\"]"));
    // A lone 0xFF byte is not valid UTF-8, so the seal opens but the JSON is refused.
    EXPECT_EQ(AccountBackup::openJson(kKey, AccountBackup::seal(kKey, "\"\xff\"")), std::nullopt);
    EXPECT_EQ(AccountBackup::openJson(kKey, AccountBackup::seal(kKey, "{")), std::nullopt);
}

TEST(AccountBackupTest, KeyRecordBelongsToOneUser)
{
    const QString record = AccountBackup::keyRecord(QStringLiteral("u1"), kKey);
    EXPECT_EQ(AccountBackup::keyFromRecord(record, QStringLiteral("u1")), kKey);
    EXPECT_EQ(AccountBackup::keyFromRecord(record, QStringLiteral("u2")), std::nullopt);
    EXPECT_EQ(
        AccountBackup::keyFromRecord(QStringLiteral("{\"uid\":\"u1\",\"k\":5}"), QStringLiteral("u1")), std::nullopt);
    EXPECT_EQ(AccountBackup::keyFromRecord(QStringLiteral("nope"), QStringLiteral("u1")), std::nullopt);
}

TEST(AccountBackupTest, DerivationRunsOffTheEventLoop)
{
    // The loop keeps ticking while the key is derived.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    const QByteArray key = wait(AccountBackup::deriveKey(QStringLiteral("pässword"), QStringLiteral("u1")));
    timer.stop();
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(key.size(), 32);
    // The user id ends the salt, so the same password gives u2 a different key.
    EXPECT_EQ(
        key, Primitives::pbkdf2Sha256(QStringLiteral("pässword").toUtf8(), "mivra/kdf/strong/r3zq/u1", 210000, 32));
    EXPECT_NE(key, AccountBackup::deriveKeyWork({QStringLiteral("pässword"), QStringLiteral("u2")}));
}

} // namespace
