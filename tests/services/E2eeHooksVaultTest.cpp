// The vault key in memory (kept, tied to its user, dropped at sign-out) and what reaches disk.
#include "E2eeHooksFixture.h"

#include "crypto/E2eeInner.h"
#include "services/WireMapping.h"
#include "services/offline/OfflineStore.h"
#include "support/Wait.h"

#include <QDirIterator>
#include <QFile>

using namespace e2eetest;

namespace {

const QString kKeyName = QString::fromLatin1(E2eeHooks::kVaultKeyName);

std::map<QString, QString> openedEntries(const wire::E2eeBackupPutRequest &request, const QByteArray &key)
{
    std::map<QString, QString> entries;
    for (const auto &entry : request.history()) {
        const auto opened = AccountBackup::open(key, QByteArray::fromStdString(entry.blob()));
        entries[QString::fromStdString(entry.msg_id())] = opened ? QString::fromUtf8(*opened) : QStringLiteral("?");
    }
    return entries;
}

class VaultKeyTest : public E2eeHooksTest
{
protected:
    const QByteArray m_derived = AccountBackup::deriveKeyWork({QStringLiteral("pw"), QStringLiteral("me")});

    // Derives the key for `userId` and waits for its record, which it then removes when asked, so that
    // only the key in memory is left.
    void deriveKey(const QString &userId, bool dropRecord)
    {
        m_hooks->setE2eeAccountKey(QStringLiteral("pw"), userId);
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_keys->items.contains(kKeyName); }, 10000));
        if (dropRecord)
            m_keys->items.remove(kKeyName);
    }
    void scriptVault(const QByteArray &key)
    {
        wire::E2eeBackupResponse vault;
        *vault.add_history() = sealed(QStringLiteral("v1"), QStringLiteral("from the vault"), key);
        m_service.script(kGet, Outcome::reply(vault));
    }
};

TEST_F(VaultKeyTest, RestoreAndPushesUseTheKeyDerivedInThisSession)
{
    deriveKey(QStringLiteral("me"), true);
    startSession();
    scriptVault(m_derived);
    publish();
    // The restore read the key twice; the history opened with it.
    EXPECT_EQ(m_hooks->messageCache().byId().value(QStringLiteral("v1")), QStringLiteral("from the vault"));

    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        const QString id = QStringLiteral("m%1").arg(n);
        const QByteArray text = QByteArray("text ") + QByteArray::number(n);
        const QString sealedText = n == 0 ? v1(m_sender.encrypt(text, 0), m_header) : v1(m_sender.encrypt(text, 1));
        ASSERT_TRUE(handleItem(liveMessage(id, sealedText)));
        ASSERT_TRUE(waitDispatched(std::size_t(n + 1)));
        m_clock.advance(E2eeHooks::kPushDelayMs);
        ASSERT_TRUE(m_service.waitForCalls(kPut, n + 1));
        const auto request = m_service.callsTo(kPut).at(std::size_t(n)).requestAs<wire::E2eeBackupPutRequest>();
        EXPECT_EQ(openedEntries(request, m_derived), (std::map<QString, QString>{{id, QString::fromUtf8(text)}}));
    }
}

TEST_F(VaultKeyTest, KeyInMemoryServesOnlyItsUser)
{
    const struct
    {
        const char *name;
        QString derivedFor;
        bool forget;
        bool used;
    } cases[] = {
        {"same user", QStringLiteral("me"), false, true},
        {"derived for another user", QStringLiteral("other"), false, false},
        {"forgotten at sign-out", QStringLiteral("me"), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_keys->items.clear();
        m_service.clearScripts();
        makeHooks();
        deriveKey(c.derivedFor, true);
        if (c.forget)
            m_hooks->forgetAccountKey();
        const auto readsBefore = m_service.callsTo(kGet).size();
        scriptVault(AccountBackup::deriveKeyWork({QStringLiteral("pw"), c.derivedFor}));
        publish();
        EXPECT_EQ(m_service.callsTo(kGet).size() - readsBefore, c.used ? 1u : 0u);
        EXPECT_EQ(m_hooks->messageCache().byId().contains(QStringLiteral("v1")), c.used);
    }
}

// Every file under the folder, searched for the UTF-8 and UTF-16 forms of each text.
QStringList filesHolding(const QString &folder, const QStringList &texts)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray content = file.readAll();
        for (const QString &text : texts) {
            const QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            if (content.contains(text.toUtf8()) || content.contains(utf16))
                found << path + QStringLiteral(": ") + text;
        }
    }
    return found;
}

TEST_F(E2eeHooksTest, NoOpenedTextReachesAnyFileTheClientWrites)
{
    startSession();
    publish();
    services::OfflineStore store(m_dir.path());
    store.use(QStringLiteral("me"));

    // One live message, one history message with a quoted reply, then an encrypted edit of the latter.
    ASSERT_TRUE(handleItem(liveMessage(QStringLiteral("m1"), v1(m_sender.encrypt("живой секрет", 0), m_header))));
    ASSERT_TRUE(waitDispatched(1));
    std::vector<model::Message> page{
        incoming(QStringLiteral("m2"), 2, v1(m_sender.encrypt(R"(e2j:{"b":"page secret","r":"quoted secret"})", 1)))};
    decrypt(page);
    ASSERT_EQ(page[0].text, QStringLiteral("page secret"));
    wire::Envelope edit;
    edit.set_type("edit");
    edit.set_chat_id("dm_me_peer");
    edit.set_message_id("m2");
    edit.set_edit_text(v1(m_sender.encrypt("edited secret", 2)).toStdString());
    ASSERT_TRUE(handleItem(edit));
    ASSERT_TRUE(waitDispatched(2));

    // The messages as the state holds them, the edit applied.
    std::vector<model::Message> held{services::messageFromWire(m_dispatched[0].message()), page[0]};
    crypto::E2eeInner::decode(QString::fromStdString(m_dispatched[1].edit_text())).applyTo(held[1]);
    ASSERT_EQ(held[1].text, QStringLiteral("edited secret"));

    services::OfflineStore::JsonList snapshot;
    for (const model::Message &message : held)
        snapshot.push_back(m_hooks->snapshotForm(message).toJson());
    wait(store.saveHistory(QStringLiteral("dm_me_peer"), snapshot));
    // The chat list as the state shows it: the last message's preview and a pinned quote.
    model::Chat chat;
    chat.id = QStringLiteral("dm_me_peer");
    chat.prev = QStringLiteral("Ты: edited secret");
    chat.pinned = model::ReplyQuote{};
    chat.pinned->text = QStringLiteral("живой секрет");
    model::Chat plain;
    plain.id = QStringLiteral("dm_me_other");
    plain.prev = QStringLiteral("just plain");
    wait(store.saveChats({m_hooks->snapshotForm(chat).toJson(), m_hooks->snapshotForm(plain).toJson()}));
    ASSERT_TRUE(QCoro::waitFor(m_prefs.flush()));
    const QStringList secrets{QStringLiteral("живой секрет"), QStringLiteral("page secret"),
        QStringLiteral("quoted secret"), QStringLiteral("edited secret")};
    EXPECT_EQ(filesHolding(m_dir.path(), secrets), QStringList());
    EXPECT_EQ(filesHolding(m_dir.path(), {QStringLiteral("just plain")}).size(), 1); // the search finds texts

    // A plain edit of an opened message is no opened text: it is written as it is.
    model::Message plainEdit = held[1];
    plainEdit.text = QStringLiteral("now plain");
    const model::Message plainForm = m_hooks->snapshotForm(plainEdit);
    EXPECT_EQ(plainForm.text, QStringLiteral("now plain"));
    EXPECT_FALSE(plainForm.reply); // the quote came from the encrypted payload: it goes back with it

    // Read back, the snapshot opens again through the sealed cache.
    const auto loaded = wait(store.loadHistory(QStringLiteral("dm_me_peer")));
    ASSERT_TRUE(loaded && loaded->size() == 2);
    std::vector<model::Message> restored;
    for (const auto &json : *loaded)
        restored.push_back(*model::Message::fromJson(json));
    EXPECT_TRUE(services::isEncryptedText(restored[0].text.value_or(QString())));
    decrypt(restored);
    EXPECT_EQ(restored[0].text, QStringLiteral("живой секрет"));
    EXPECT_EQ(restored[1].text, QStringLiteral("edited secret"));
}

} // namespace
