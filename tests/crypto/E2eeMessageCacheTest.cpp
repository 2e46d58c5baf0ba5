/*
 * Tests a cache of decrypted message texts that keeps them in memory and seals them into a prefs
 * file with a key from a key store. Each test sets the account before it reads or writes entries,
 * since these belong to one account. A second E2eeMessageCache over the same prefs and key store
 * plays a restart: its memory is empty, so what it returns must come from the prefs. The last test
 * swaps in a key store whose reads pause, to end the prefs store in the middle of an account
 * switch.
 */
#include "crypto/E2eeMessageCache.h"
#include "storage/PrefsStore.h"

#include "MemoryKeyStore.h"
#include "support/Wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <coroutine>

#include <gtest/gtest.h>

using crypto::E2eeMessageCache;
using storage::PrefsStore;

namespace {

// The member order matters: the cache is built from the prefs and key store above it, and as
// members are destroyed in reverse, it goes before them and before the directory.
class E2eeMessageCacheTest : public ::testing::Test
{
protected:
    QTemporaryDir m_dir;
    PrefsStore m_prefs{m_dir.filePath(QStringLiteral("p.json"))};
    MemoryKeyStore m_keys;
    E2eeMessageCache m_cache{m_prefs, m_keys};

    void SetUp() override { wait(m_cache.setAccount(QStringLiteral("alice"))); }
    QByteArray fileBytes()
    {
        // Flushed first, so that the bytes read include the writes made just before.
        wait(m_prefs.flush());
        QFile f(m_prefs.filePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(E2eeMessageCacheTest, TextsAreSealedAtRestAndSurviveARestart)
{
    wait(m_cache.put(QStringLiteral("m1"), QStringLiteral("secret plaintext")));
    wait(m_cache.put(QString(), QStringLiteral("ignored")));
    wait(m_cache.put(QStringLiteral("m2"), QStringLiteral("\uFEFFAnn"))); // a leading U+FEFF is text
    const QByteArray bytes = fileBytes();
    EXPECT_FALSE(bytes.contains("secret plaintext"));
    // The message id must not show either: this is the name a plain legacy entry would have.
    EXPECT_FALSE(bytes.contains("e2eept.m1"));

    E2eeMessageCache restarted(m_prefs, m_keys);
    wait(restarted.setAccount(QStringLiteral("alice")));
    EXPECT_EQ(wait(restarted.get(QStringLiteral("m1"), QString())), QStringLiteral("secret plaintext"));
    // The get() above also brought the text into memory, which is what byId() shows.
    EXPECT_EQ(restarted.byId().value(QStringLiteral("m1")), QStringLiteral("secret plaintext"));
    EXPECT_EQ(wait(restarted.get(QStringLiteral("m2"), QString())), QStringLiteral("\uFEFFAnn"));
    EXPECT_EQ(wait(restarted.get(QStringLiteral("nope"), QString())), std::nullopt);
}

TEST_F(E2eeMessageCacheTest, AccountsAreSeparated)
{
    wait(m_cache.put(QStringLiteral("m1"), QStringLiteral("alice's")));
    // As bob, neither a lookup nor an export may show alice's m1. Back as alice, the export holds
    // m1 but not bob's m2.
    wait(m_cache.setAccount(QStringLiteral("bob")));
    EXPECT_EQ(wait(m_cache.get(QStringLiteral("m1"), QString())), std::nullopt);
    EXPECT_TRUE(wait(m_cache.exportAll()).isEmpty());
    wait(m_cache.put(QStringLiteral("m2"), QStringLiteral("bob's")));
    wait(m_cache.setAccount(QStringLiteral("alice")));
    const auto all = wait(m_cache.exportAll());
    EXPECT_EQ(all.keys(), QList<QString>{QStringLiteral("m1")});
}

TEST_F(E2eeMessageCacheTest, LegacyPlainEntriesAreReadOnceAndSealed)
{
    m_prefs.setString(QStringLiteral("e2eept.old1"), QStringLiteral("legacy one"));
    m_prefs.setString(QStringLiteral("e2eept.old2"), QStringLiteral("legacy two"));
    EXPECT_EQ(wait(m_cache.get(QStringLiteral("old1"), QString())), QStringLiteral("legacy one"));
    // Reading a plain entry removes it from the prefs. exportAll() does the same for old2, which
    // nobody had asked for, so the file then holds neither text in the clear and a restart still
    // finds both.
    EXPECT_FALSE(m_prefs.contains(QStringLiteral("e2eept.old1")));
    const auto all = wait(m_cache.exportAll());
    EXPECT_EQ(all.value(QStringLiteral("old2")), QStringLiteral("legacy two"));
    EXPECT_FALSE(fileBytes().contains("legacy"));

    E2eeMessageCache restarted(m_prefs, m_keys);
    wait(restarted.setAccount(QStringLiteral("alice")));
    EXPECT_EQ(wait(restarted.exportAll()).size(), 2);
}

TEST_F(E2eeMessageCacheTest, BlobLookup)
{
    const QString ciphertext = QStringLiteral("\u0001TLKE1:abc");
    const QString blob = E2eeMessageCache::blobKey(ciphertext);
    // 16 bytes in base64 are 22 characters plus "==", 24 in all.
    EXPECT_EQ(blob.size(), 24);
    EXPECT_TRUE(blob.endsWith(QStringLiteral("==")));
    m_prefs.setString(QStringLiteral("e2eeptblob.") + blob, QStringLiteral("by blob"));

    EXPECT_EQ(wait(m_cache.get(QString(), ciphertext)), QStringLiteral("by blob"));
    EXPECT_TRUE(m_cache.byId().isEmpty()); // an empty id stores nothing
    // A text found through its ciphertext is also stored under the message id when there is one.
    // Without a ciphertext, as for m10, there is nothing else to search by.
    EXPECT_EQ(wait(m_cache.get(QStringLiteral("m9"), ciphertext)), QStringLiteral("by blob"));
    EXPECT_EQ(m_cache.byId().value(QStringLiteral("m9")), QStringLiteral("by blob"));
    EXPECT_EQ(wait(m_cache.get(QStringLiteral("m10"), QString())), std::nullopt);
}

TEST_F(E2eeMessageCacheTest, ExportAndImportRules)
{
    wait(m_cache.put(QStringLiteral("a"), QStringLiteral("mine")));
    // Only entries that are taken count: "a" is already in memory and keeps its text, the empty id
    // is skipped, and "b" makes 1.
    const QHash<QString, QString> incoming{{QStringLiteral("a"), QStringLiteral("theirs")},
        {QString(), QStringLiteral("empty id")}, {QStringLiteral("b"), QStringLiteral("new")}};
    EXPECT_EQ(wait(m_cache.importEntries(incoming)), 1);
    EXPECT_EQ(m_cache.byId().value(QStringLiteral("a")), QStringLiteral("mine"));

    E2eeMessageCache restarted(m_prefs, m_keys); // entries only on disk are exported too
    wait(restarted.setAccount(QStringLiteral("alice")));
    const auto all = wait(restarted.exportAll());
    EXPECT_EQ(all.value(QStringLiteral("a")), QStringLiteral("mine"));
    EXPECT_EQ(all.value(QStringLiteral("b")), QStringLiteral("new"));
    EXPECT_EQ(wait(restarted.importEntries({{QStringLiteral("b"), QStringLiteral("x")}})), 1); // not in memory yet
}

TEST_F(E2eeMessageCacheTest, UnreachableKeyNeverOrphansSealedTexts)
{
    wait(m_cache.put(QStringLiteral("m1"), QStringLiteral("kept")));
    // This store holds no key, while the prefs hold m1 sealed under the key in m_keys. Making a
    // new key would leave m1 unreadable, so the cache has to keep m2 in memory instead.
    MemoryKeyStore down;
    down.failWrites = true; // secure storage gone: the key cannot be read or replaced
    E2eeMessageCache later(m_prefs, down);
    wait(later.setAccount(QStringLiteral("alice")));
    wait(later.put(QStringLiteral("m2"), QStringLiteral("memory only")));
    EXPECT_EQ(wait(later.get(QStringLiteral("m2"), QString())), QStringLiteral("memory only"));
    EXPECT_EQ(down.writes, 0); // no new key minted over the old one

    E2eeMessageCache recovered(m_prefs, m_keys);
    wait(recovered.setAccount(QStringLiteral("alice")));
    EXPECT_EQ(wait(recovered.get(QStringLiteral("m1"), QString())), QStringLiteral("kept"));
}

// Key reads wait until released, as a keyring asking the user would.
class SlowKeyStore : public MemoryKeyStore
{
public:
    // The one suspended read, or null when none waits. A second read before release() would
    // overwrite it.
    std::coroutine_handle<> waiting;
    // Awaiter that always suspends: await_ready() returns false, and await_suspend() leaves the
    // handle with the store, so the read goes on only when release() resumes it.
    struct Held
    {
        SlowKeyStore &store;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> h) { store.waiting = h; }
        void await_resume() const { }
    };
    QCoro::Task<std::optional<QString>> read(QString name) override
    {
        Held held{*this};
        co_await held;
        co_return co_await MemoryKeyStore::read(std::move(name));
    }
    // The handle is cleared before resuming, because the resumed code may start another read that
    // sets it again. Call this only while a read is waiting, since resuming a null handle is
    // undefined.
    void release() { std::exchange(waiting, {}).resume(); }
};

TEST(E2eeMessageCacheLifetime, AStoreThatGoesDuringTheKeyReadIsNeverTouched)
{
    QTemporaryDir dir;
    auto prefs = std::make_unique<PrefsStore>(dir.filePath(QStringLiteral("p.json")));
    prefs->setString(QStringLiteral("unrelated"), QStringLiteral("x"));
    SlowKeyStore keys;
    E2eeMessageCache cache(*prefs, keys);
    // The call runs as far as the key read and suspends there; the assertion on keys.waiting
    // confirms it before release().
    auto switching = cache.setAccount(QStringLiteral("alice"));
    prefs.reset(); // the window owning the store closed while the keyring was still answering
    ASSERT_TRUE(keys.waiting);
    keys.release();
    wait(std::move(switching));

    // With the prefs store gone the cache works from memory alone. The blob lookup for m2 would
    // need the prefs, so it has to end in nullopt.
    wait(cache.put(QStringLiteral("m1"), QStringLiteral("memory only")));
    EXPECT_EQ(wait(cache.get(QStringLiteral("m1"), QString())), QStringLiteral("memory only"));
    EXPECT_EQ(wait(cache.get(QStringLiteral("m2"), QStringLiteral("blob"))), std::nullopt);
    EXPECT_EQ(wait(cache.exportAll()).value(QStringLiteral("m1")), QStringLiteral("memory only"));
}

} // namespace
