/*
 * Plays a peer who writes to this device and gathers what the hooks make of it. Texts are wrapped
 * into tagged envelopes and reach the hooks either as a history page through decrypt or as live
 * envelopes through handleItem, whose results arrive later in m_dispatched and m_refused. Keys sit
 * in one in-memory store and settings in a temporary file; both outlive the hooks, so these can be
 * rebuilt over the same state. A test that needs a session calls startSession first and puts the
 * resulting m_header into the text it builds.
 */
#pragma once

// The encrypted-text hooks on the test service with in-memory key stores and a manual clock, and the
// helpers that build encrypted texts for them.
#include "services/E2eeHooks.h"
#include "services/E2eeOpenQueue.h"

#include "crypto/AccountBackup.h"
#include "crypto/E2eeKeyManager.h"
#include "crypto/E2eeMessageCache.h"
#include "crypto/E2eeService.h"
#include "crypto/Primitives.h"
#include "services/ServiceCore.h"
#include "services/ServiceErrors.h"
#include "storage/PrefsStore.h"
#include "support/TestService.h"
#include "util/Clock.h"

#include "crypto/MemoryKeyStore.h"
#include "crypto/TestSender.h"
// The sending half lives with the encryption layer's tests; this suite builds it alongside.

#include <QCoro/QCoroTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace e2eetest {

using namespace std::chrono_literals;
using crypto::AccountBackup;
using services::E2eeHooks;
using testsupport::Outcome;
using Json = nlohmann::ordered_json;

inline const std::string kPut = "/talvik.ChatService/PutE2eeBackup";
inline const std::string kGet = "/talvik.ChatService/GetE2eeBackup";
inline const std::string kBundle = "/talvik.ChatService/GetPreKeyBundle";
inline const QString kPlaceholder = QString::fromUtf8(E2eeHooks::kPlaceholder);

// Every key store the hooks make forwards to one in-memory store the test can read.
class SharedKeyStore : public crypto::KeyStore
{
public:
    // The hooks own the wrappers they ask for, while the shared pointer keeps the one store behind
    // them alive. A key written through one wrapper is therefore visible through the next.
    explicit SharedKeyStore(std::shared_ptr<MemoryKeyStore> store)
        : m_store(std::move(store))
    { }
    QCoro::Task<std::optional<QString>> read(QString name) override { return m_store->read(std::move(name)); }
    QCoro::Task<bool> write(QString name, QString value) override
    {
        return m_store->write(std::move(name), std::move(value));
    }
    QCoro::Task<bool> remove(QString name) override { return m_store->remove(std::move(name)); }

private:
    std::shared_ptr<MemoryKeyStore> m_store;
};

inline QString wrap(const Json &envelope)
{
    // Base64 output is plain ASCII, so reading it as Latin-1 loses nothing. The JSON type keeps
    // keys in insertion order, which makes the dumped text predictable.
    return QStringLiteral("\u0001TLKE1:") + QString::fromLatin1(QByteArray::fromStdString(envelope.dump()).toBase64());
}

// The "x3dh" key is written only when a header is given, so a text without one has no such key at
// all, not a null.
inline QString v1(const QString &ratchetMessage, const std::optional<Json> &header = std::nullopt)
{
    Json envelope{{"m", ratchetMessage.toStdString()}};
    if (header)
        envelope["x3dh"] = *header;
    return wrap(envelope);
}

inline model::Message incoming(const QString &id, qint64 seq, const QString &text)
{
    model::Message message;
    message.id = id;
    message.seq = seq;
    message.senderId = QStringLiteral("peer");
    message.text = text;
    return message;
}

inline wire::Envelope liveMessage(const QString &id, const QString &text)
{
    wire::Envelope envelope;
    envelope.set_chat_id("dm_me_peer");
    envelope.mutable_message()->set_id(id.toStdString());
    envelope.mutable_message()->set_sender_id("peer");
    envelope.mutable_message()->set_text(text.toStdString());
    return envelope;
}

// Collects what the opener gives back, in the order the opens end.
inline QCoro::Task<void> collect(QCoro::Task<wire::Envelope> open, std::vector<wire::Envelope> *out, int *refused)
{
    try {
        // The append happens after the await, so the order in the list is the order in which opens
        // finish, not the one in which they were started.
        out->push_back(co_await std::move(open));
    } catch (const std::exception &) {
        ++*refused; // the hooks were gone
    }
}

inline QCoro::Task<void> failWhenReleased(QTimer *release, QStringList *log)
{
    co_await qCoro(release).waitForTimeout();
    log->append(QStringLiteral("first"));
    throw std::runtime_error("boom");
}

inline QCoro::Task<void> record(QStringList *log, QString entry)
{
    log->append(entry);
    co_return;
}

// QCoro::waitFor never returns from a task that throws; this turns the error into a value.
template <typename T> QCoro::Task<std::optional<std::string>> errorOf(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        co_return std::string(error.what());
    }
    co_return std::nullopt;
}

class E2eeHooksTest : public ::testing::Test
{
protected:
    // Declared before the settings, which take their path from it; members are destroyed in
    // reverse, so the directory goes last.
    QTemporaryDir m_dir;
    storage::PrefsStore m_prefs{m_dir.filePath(QStringLiteral("prefs.json"))};
    std::shared_ptr<MemoryKeyStore> m_keys = std::make_shared<MemoryKeyStore>();
    testsupport::TestService m_service;
    services::ServiceCore m_core;
    util::ManualClock m_clock;
    std::vector<wire::Envelope> m_dispatched;
    int m_refused = 0;
    int m_reconnects = 0; // texts that became openable: the state reloads as after a reconnect
    // Declared after the stores, core, clock and result lists that the hooks or their callbacks
    // point to, so it is destroyed before them.
    std::unique_ptr<E2eeHooks> m_hooks;
    TestSender m_sender;
    Json m_header;
    const QByteArray m_vaultKey = QByteArray(32, 'k');

    void SetUp() override
    {
        m_core.chat = std::make_unique<gen::ChatServiceClient>(m_service.makeChannel());
        m_core.myUserId = QStringLiteral("me");
        makeHooks();
    }

    void makeHooks()
    {
        // The old hooks go before the new ones are built, so two sets do not work on the same
        // settings and keys at once. Calling this again in a test acts like a restart of the
        // client with its stored data intact.
        m_hooks.reset();
        E2eeHooks::Options options;
        options.prefs = &m_prefs;
        options.makeKeyStore = [keys = m_keys] { return std::make_unique<SharedKeyStore>(keys); };
        options.clock = &m_clock;
        options.onTextsOpenable = [this] { ++m_reconnects; };
        m_hooks = std::make_unique<E2eeHooks>(m_core, options);
    }

    // What the live pipeline does with an envelope: open it when the hooks want to, in queue order.
    bool handleItem(const wire::Envelope &envelope)
    {
        if (!m_hooks->wantsToOpen(envelope))
            return false;
        // The returned task is dropped on purpose: QCoro tasks start at once and run on when
        // detached. True therefore means that opening has begun, and waitDispatched is needed to
        // see the result.
        collect(m_hooks->open(envelope), &m_dispatched, &m_refused);
        return true;
    }

    // Lets the test sender start a session with this device.
    void startSession()
    {
        // The signed pre-key is requested with the identity, so the identity must exist first. The
        // sender gets just the two public keys, as a real peer would.
        crypto::E2eeKeyManager &keys = m_hooks->e2ee().keys();
        const auto identity = QCoro::waitFor(keys.ensureIdentity());
        const auto spk = QCoro::waitFor(keys.signedPreKeyPair(identity));
        m_header = m_sender.initiate(identity.dh.publicKey, spk.publicKey);
    }
    void storeVaultKey(const QString &userId = QStringLiteral("me"))
    {
        // Written straight into the shared store, past the hooks. The default user matches the one
        // set in SetUp; another id gives a record that belongs to a different account.
        m_keys->items.insert(
            QString::fromLatin1(E2eeHooks::kVaultKeyName), AccountBackup::keyRecord(userId, m_vaultKey));
    }
    wire::E2eeHistoryEntry sealed(const QString &id, const QString &text, const QByteArray &key) const
    {
        wire::E2eeHistoryEntry entry;
        entry.set_msg_id(id.toStdString());
        entry.set_blob(AccountBackup::seal(key, text.toUtf8()).toStdString());
        return entry;
    }
    void publish() { QCoro::waitFor(m_hooks->publishE2eeKeys()); }
    void decrypt(std::vector<model::Message> &page) { QCoro::waitFor(m_hooks->decryptList(&page)); }
    bool waitDispatched(std::size_t count)
    {
        // Counts opened envelopes only, not refused ones, and is content with more than asked for.
        // It gives false after five seconds.
        return QTest::qWaitFor([&] { return m_dispatched.size() >= count; }, 5000);
    }
    std::map<QString, QString> putEntries(std::size_t call)
    {
        const auto request = m_service.callsTo(kPut).at(call).requestAs<wire::E2eeBackupPutRequest>();
        EXPECT_FALSE(request.has_identity_blob());
        std::map<QString, QString> entries;
        for (const auto &entry : request.history()) {
            // An entry that the vault key does not open shows up as "?", so a comparison of the
            // map fails visibly. If an id occurs twice, the later entry wins.
            const auto opened = AccountBackup::open(m_vaultKey, QByteArray::fromStdString(entry.blob()));
            entries[QString::fromStdString(entry.msg_id())] = opened ? QString::fromUtf8(*opened) : QStringLiteral("?");
        }
        return entries;
    }
};

} // namespace e2eetest
