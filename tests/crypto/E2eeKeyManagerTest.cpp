/*
 * Runs E2eeKeyManager against an in-memory key store and checks both what its calls return and the
 * raw items they leave under "e2ee." names. The fixture keeps a pointer to the store the manager
 * owns, so a test can plant, remove or damage an item and watch how the next call reacts. run()
 * waits for each coroutine to finish, so the steps of a test happen strictly in order. The later
 * tests cover bundle import, a change of owner, and a store that refuses writes or reads.
 */
#include "crypto/E2eeKeyManager.h"
#include "crypto/CryptoError.h"
#include "crypto/Primitives.h"

#include "../storage/LogCapture.h"
#include "MemoryKeyStore.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <functional>
#include <qcoro/qcorotask.h>
#include <vector>

using crypto::E2eeKeyManager;
using crypto::Primitives;
using Json = nlohmann::ordered_json;

namespace {

class E2eeKeyManagerTest : public ::testing::Test
{
protected:
    // m_keys takes ownership of this object through the unique_ptr, so it must not be deleted
    // here. It has to be declared before m_keys, because members are initialised in declaration
    // order and the manager is built from this pointer.
    MemoryKeyStore *m_store = new MemoryKeyStore;
    E2eeKeyManager m_keys{std::unique_ptr<crypto::KeyStore>(m_store)};

    template <typename T> T run(QCoro::Task<T> task) { return wait(std::move(task)); }
    void run(QCoro::Task<void> task) { wait(std::move(task)); }
    // A missing item reads as an empty string here, so tests that care about absence ask
    // items.contains() instead.
    QString item(const char *name) const { return m_store->items.value(QString::fromLatin1(name)); }
};

TEST_F(E2eeKeyManagerTest, IdentityIsCreatedOnceAndReplacedWhenHalfMissing)
{
    const auto first = run(m_keys.ensureIdentity());
    EXPECT_EQ(run(m_keys.ensureIdentity()).sign.publicKey, first.sign.publicKey);
    EXPECT_EQ(item("e2ee.ik.sign.seed"), Primitives::toBase64(first.sign.privateKey));

    // The identity is a pair of seeds. With one gone, the remaining sign seed is not reused; both
    // halves are made anew.
    m_store->items.remove(QStringLiteral("e2ee.ik.dh.seed"));
    const auto second = run(m_keys.ensureIdentity());
    EXPECT_NE(second.sign.publicKey, first.sign.publicKey); // both replaced
    EXPECT_NE(second.dh.publicKey, first.dh.publicKey);
}

TEST_F(E2eeKeyManagerTest, SignedPreKeyIsCreatedSignedAndCounted)
{
    const auto identity = run(m_keys.ensureIdentity());
    const auto spk = run(m_keys.signedPreKeyPair(identity));
    const Json stored = Json::parse(item("e2ee.spk").toStdString());
    EXPECT_EQ(stored["id"], 1);
    // The signature is stored as base64 text and covers the raw public key bytes, made with the
    // identity's signing key.
    const QByteArray sig = *Primitives::fromBase64(QString::fromStdString(stored["sig"].get<std::string>()));
    EXPECT_TRUE(Primitives::ed25519Verify(identity.sign.publicKey, spk.publicKey, sig));
    // The first signed pre-key takes id 1 and the counter records it. Asking again returns the
    // same key without counting, so the rotation below gets id 2.
    EXPECT_EQ(item("e2ee.counters"), QStringLiteral("{\"spk\":1,\"opk\":0}"));
    EXPECT_EQ(run(m_keys.signedPreKeyPair(identity)).publicKey, spk.publicKey);
    EXPECT_EQ(run(m_keys.rotateSignedPreKey(identity)), 2);
}

TEST_F(E2eeKeyManagerTest, OneTimePreKeysAreConsumedOnce)
{
    const auto a = Primitives::newX25519KeyPair();
    const auto b = Primitives::newX25519KeyPair();
    // Both entries carry id 7 to show that one call uses up a single entry, the first in list
    // order: a, then b, after which the list is "[]".
    const QString list = QStringLiteral("[{\"id\":7,\"seed\":\"%1\"},{\"id\":7,\"seed\":\"%2\"}]")
                             .arg(Primitives::toBase64(a.privateKey), Primitives::toBase64(b.privateKey));
    m_store->items.insert(QStringLiteral("e2ee.opks"), list);
    EXPECT_FALSE(run(m_keys.consumeOneTimePreKey(-1)));
    EXPECT_FALSE(run(m_keys.consumeOneTimePreKey(8)));
    EXPECT_EQ(item("e2ee.opks"), list); // untouched
    EXPECT_EQ(run(m_keys.consumeOneTimePreKey(7))->publicKey, a.publicKey);
    EXPECT_EQ(run(m_keys.consumeOneTimePreKey(7))->publicKey, b.publicKey);
    EXPECT_EQ(item("e2ee.opks"), QStringLiteral("[]"));
}

TEST_F(E2eeKeyManagerTest, SmallItems)
{
    // An empty stored id counts as missing, so a new one of 32 characters is made and kept from
    // then on.
    m_store->items.insert(QStringLiteral("e2ee.device.id"), QString());
    const QString device = run(m_keys.ensureDeviceId());
    EXPECT_EQ(device.size(), 32);
    EXPECT_EQ(run(m_keys.ensureDeviceId()), device);

    const QByteArray keyA(32, 'a'), keyB(32, 'b');
    // The result has three states: nullopt for a first pin, true for the same key, false for a
    // changed one. The changed key replaces the pin all the same, so a caller that ignores the
    // false has no old pin left to compare with.
    EXPECT_EQ(run(m_keys.pinPeerIdentity(QStringLiteral("u"), keyA)), std::nullopt);
    EXPECT_EQ(run(m_keys.pinPeerIdentity(QStringLiteral("u"), keyA)), true);
    EXPECT_EQ(run(m_keys.pinPeerIdentity(QStringLiteral("u"), keyB)), false);
    EXPECT_EQ(item("e2ee.pin.u"), Primitives::toBase64(keyB));

    // A count that is not a number is taken as zero, so "abc" becomes 1 and then 2.
    m_store->items.insert(QStringLiteral("e2ee.fail.k"), QStringLiteral("abc"));
    EXPECT_EQ(run(m_keys.bumpDecryptFailure(QStringLiteral("k"))), 1);
    EXPECT_EQ(run(m_keys.bumpDecryptFailure(QStringLiteral("k"))), 2);
    EXPECT_EQ(E2eeKeyManager::sessionKey(QStringLiteral("u"), QString()), QStringLiteral("u"));
    // The device id is joined to the user id with the control character U+001E; an empty device
    // leaves the user id alone.
    EXPECT_EQ(E2eeKeyManager::sessionKey(QStringLiteral("u"), QStringLiteral("d")), QStringLiteral("u\u001Ed"));
}

TEST_F(E2eeKeyManagerTest, SessionsAreIndexedAndCleared)
{
    crypto::RatchetState state;
    state.dhsSeed = state.dhsPub = state.rk = QByteArray(32, 'x');
    // The index starts with an entry that is no text. Saving drops the 5, keeps "old", and adds
    // "a" once although it is saved twice.
    m_store->items.insert(QStringLiteral("e2ee.sess.peers"), QStringLiteral("[\"old\",5]"));
    run(m_keys.saveSession(QStringLiteral("a"), state));
    run(m_keys.saveSession(QStringLiteral("a"), state));
    run(m_keys.markSessionInitiator(QStringLiteral("a"), true));
    run(m_keys.bumpDecryptFailure(QStringLiteral("a")));
    EXPECT_EQ(item("e2ee.sess.peers"), QStringLiteral("[\"old\",\"a\"]"));
    EXPECT_EQ(run(m_keys.loadSession(QStringLiteral("a"))), state);
    EXPECT_EQ(run(m_keys.sessionInitiatedByMe(QStringLiteral("a"))), true);

    // Clearing takes the ratchet state, the initiator mark and the failure count of an indexed
    // session, but the index item itself remains.
    run(m_keys.clearAllSessions());
    EXPECT_FALSE(run(m_keys.loadSession(QStringLiteral("a"))));
    EXPECT_EQ(run(m_keys.sessionInitiatedByMe(QStringLiteral("a"))), std::nullopt);
    EXPECT_FALSE(m_store->items.contains(QStringLiteral("e2ee.fail.a")));
    EXPECT_TRUE(m_store->items.contains(QStringLiteral("e2ee.sess.peers")));

    // A record that exists but does not parse throws, whereas a session that was never stored or
    // was cleared gives an empty result.
    m_store->items.insert(QStringLiteral("e2ee.sess.bad"), QStringLiteral("{"));
    EXPECT_THROW(run(m_keys.loadSession(QStringLiteral("bad"))), crypto::CryptoError);
}

TEST_F(E2eeKeyManagerTest, IdentityBundleImport)
{
    const auto identity = run(m_keys.ensureIdentity());
    run(m_keys.signedPreKeyPair(identity));
    // The counter is raised to 9 so that the imports below can show a lower value being ignored
    // and a higher one being taken.
    m_store->items.insert(QStringLiteral("e2ee.counters"), QStringLiteral("{\"spk\":9,\"opk\":0}"));
    const auto before = m_store->items;

    EXPECT_FALSE(run(m_keys.importIdentityBundle(Json{{"sign", "x"}})));
    EXPECT_EQ(m_store->items, before);
    // Seeds that are texts but no keys (a damaged or forged vault) leave the identity as it was: taken, they
    // would end it for good.
    const std::string dh = item("e2ee.ik.dh.seed").toStdString();
    // The bad seeds are a text that is no key, "AAAA", which is base64 for only 3 bytes, and a key
    // of 31 bytes, one short. Each is paired with a usable seed in the other place, so both halves
    // must be checked before anything is written.
    for (const Json &bad : {Json{{"sign", "not-a-key"}, {"dh", dh}}, Json{{"sign", dh}, {"dh", "AAAA"}},
             Json{{"sign", Primitives::toBase64(QByteArray(31, 'k')).toStdString()}, {"dh", dh}}}) {
        EXPECT_FALSE(run(m_keys.importIdentityBundle(bad))) << bad.dump();
        EXPECT_EQ(m_store->items, before) << bad.dump();
    }
    EXPECT_NO_THROW(run(m_keys.ensureIdentity()));

    // The same seeds change nothing and return false: the incoming 5 is below the stored 9, the
    // opk "7" is a text and not a number, and the signed pre-key stays.
    const Json same{{"sign", item("e2ee.ik.sign.seed").toStdString()}, {"dh", item("e2ee.ik.dh.seed").toStdString()},
        {"counters", {{"spk", 5}, {"opk", "7"}}}};
    EXPECT_FALSE(run(m_keys.importIdentityBundle(same)));
    EXPECT_EQ(item("e2ee.counters"), QStringLiteral("{\"spk\":9,\"opk\":0}"));
    EXPECT_TRUE(m_store->items.contains(QStringLiteral("e2ee.spk")));

    const auto other = Primitives::newEd25519KeyPair();
    // One differing seed makes it another identity. The stored signed pre-key was signed by the
    // old one and has to go, and the counter rises from 9 to 12.
    const Json changed{{"sign", Primitives::toBase64(other.privateKey).toStdString()},
        {"dh", item("e2ee.ik.dh.seed").toStdString()}, {"counters", {{"spk", 12}}}};
    EXPECT_TRUE(run(m_keys.importIdentityBundle(changed)));
    EXPECT_FALSE(m_store->items.contains(QStringLiteral("e2ee.spk")));
    EXPECT_EQ(item("e2ee.counters"), QStringLiteral("{\"spk\":12,\"opk\":0}"));
}

TEST_F(E2eeKeyManagerTest, BindOwnerWipesOnlyAnotherAccountsKeys)
{
    run(m_keys.bindOwner(QStringLiteral("alice")));
    EXPECT_EQ(item("e2ee.owner"), QStringLiteral("alice"));
    const auto identity = run(m_keys.ensureIdentity());
    run(m_keys.signedPreKeyPair(identity));
    run(m_keys.ensureDeviceId());
    run(m_keys.pinPeerIdentity(QStringLiteral("bob"), QByteArray(32, 'b')));
    crypto::RatchetState state;
    state.dhsSeed = state.dhsPub = state.rk = QByteArray(32, 'x');
    run(m_keys.saveSession(QStringLiteral("bob"), state));
    run(m_keys.markEncryptionEstablished(QStringLiteral("bob")));

    // Binding the same owner again, or an empty one, must leave every item as it is.
    const auto before = m_store->items;
    run(m_keys.bindOwner(QStringLiteral("alice")));
    run(m_keys.bindOwner(QString()));
    EXPECT_EQ(m_store->items, before);

    // Another owner loses the identity, pre-key, counters, session and encryption mark of the
    // previous one. The device id and the peer pins outlive the switch.
    run(m_keys.bindOwner(QStringLiteral("carol")));
    QStringList left = m_store->items.keys();
    // Sorted so that the comparison does not depend on the order in which the store lists its
    // names.
    left.sort();
    EXPECT_EQ(left,
        QStringList({QStringLiteral("e2ee.device.id"), QStringLiteral("e2ee.owner"), QStringLiteral("e2ee.pin.bob")}));
    EXPECT_EQ(item("e2ee.owner"), QStringLiteral("carol"));
}

TEST_F(E2eeKeyManagerTest, FailingSecureStorageKeepsKeysForTheSessionAndSaysSo)
{
    // With writes failing, the keys live only in the manager: repeated calls return the same
    // values although the store stays empty.
    m_store->failWrites = true;
    LogCapture log;
    const auto first = run(m_keys.ensureIdentity());
    const QString device = run(m_keys.ensureDeviceId());
    EXPECT_EQ(run(m_keys.ensureIdentity()).sign.publicKey, first.sign.publicKey); // no new identity per call
    EXPECT_EQ(run(m_keys.ensureDeviceId()), device);
    EXPECT_FALSE(m_keys.persistent());
    EXPECT_TRUE(m_store->items.isEmpty());
    // The identity and the device id both failed to be stored, but the warning is logged only
    // once.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("[E2eeKeyManager] ")));

    m_store->failWrites = false; // secure storage is back: the next write sticks
    run(m_keys.markEncryptionEstablished(QStringLiteral("p")));
    EXPECT_EQ(item("e2ee.encon.p"), QStringLiteral("1"));
}

TEST_F(E2eeKeyManagerTest, UnreadableStoreIsAnErrorAndNoKeyIsMade)
{
    const auto identity = run(m_keys.ensureIdentity());
    const QString device = run(m_keys.ensureDeviceId());
    run(m_keys.bindOwner(QStringLiteral("alice")));
    const auto before = m_store->items;
    const int writes = m_store->writes;

    m_store->failReads = true; // a locked keyring: what is stored cannot be told
    crypto::RatchetState state;
    state.dhsSeed = state.dhsPub = state.rk = QByteArray(32, 'x');
    // The calls are wrapped in functions so that each one runs inside EXPECT_THROW and a failure
    // can name it.
    const std::vector<std::pair<const char *, std::function<void()>>> operations{
        {"ensureIdentity", [&] { run(m_keys.ensureIdentity()); }},
        {"ensureDeviceId", [&] { run(m_keys.ensureDeviceId()); }},
        {"signedPreKeyPair", [&] { run(m_keys.signedPreKeyPair(identity)); }},
        {"bindOwner", [&] { run(m_keys.bindOwner(QStringLiteral("carol"))); }},
        {"loadSession", [&] { run(m_keys.loadSession(QStringLiteral("bob"))); }},
        {"saveSession", [&] { run(m_keys.saveSession(QStringLiteral("bob"), state)); }},
        {"pinPeerIdentity", [&] { run(m_keys.pinPeerIdentity(QStringLiteral("bob"), QByteArray(32, 'b'))); }},
    };
    for (const auto &[name, operation] : operations)
        EXPECT_THROW(operation(), crypto::CryptoError) << name;
    EXPECT_EQ(m_store->writes, writes + 1) << "only the session's own record, written before its index is read";
    m_store->failReads = false;
    // saveSession() had already written this record when reading the index failed. With it
    // removed, the store must equal its earlier state.
    m_store->items.remove(QStringLiteral("e2ee.sess.bob"));
    EXPECT_EQ(m_store->items, before);
    EXPECT_EQ(run(m_keys.ensureIdentity()).sign.publicKey, identity.sign.publicKey);
    EXPECT_EQ(run(m_keys.ensureDeviceId()), device);
}

} // namespace
