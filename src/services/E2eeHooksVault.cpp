/*
 * Keeps the account's vault key and uses it to move the message history between the local cache
 * and the server's sealed backup. A key is either derived from a password or read back from a
 * stored record, and the restore, refetch and push paths obtain it through vaultKeyOrStored.
 * Restore and refetch download the vault and share importVaultHistory, while pushHistoryDelta
 * seals what the vault lacks and uploads it. The hash tables pushed and pushing link the two
 * directions: import records what the vault holds already, so a push can skip it.
 */
#include "services/E2eeHooksState.h"

#include "crypto/AccountBackup.h"
#include "crypto/E2eeKeyManager.h"
#include "crypto/E2eeMessageCache.h"
#include "services/ServiceCore.h"

#include <QCoro/QCoroFuture>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace services {

using namespace e2ee_detail;

// ---- the vault key ----

void E2eeHooks::State::deriveVaultKey(QString password, QString userId)
{
    // The worker gets its own copies of the two texts and hands back only the key bytes.
    QFuture<QByteArray> derivation = QtConcurrent::run(
        [input = QStringList{password, userId}] { return crypto::AccountBackup::deriveKeyWork(input); });
    // Set before the derivation has ended, so vaultKeyOrStored waits for this key instead of
    // reading an older stored record.
    vaultKey = VaultKey{userId, derivation};
    launch(storeVaultKey(derivation, userId), QStringLiteral("setE2eeAccountKey"));
}

QCoro::Task<void> E2eeHooks::State::storeVaultKey(QFuture<QByteArray> derivation, QString userId)
{
    const auto self = shared_from_this();
    const QByteArray key = co_await derivation;
    // An empty key means the derivation gave nothing usable, and the core may have gone during the
    // wait. In both cases the stored record stays as it was.
    if (key.isEmpty() || !core)
        co_return;
    const QString record = crypto::AccountBackup::keyRecord(userId, key);
    co_await keyStore->write(QString::fromLatin1(kVaultKeyName), record);
}

// A key set in this session wins over the stored record, which is read only when no derivation
// exists for the current account. Failures are logged and become nullopt, so callers need only
// test for a value.
QCoro::Task<std::optional<QByteArray>> E2eeHooks::State::vaultKeyOrStored()
{
    const auto self = shared_from_this();
    const QString me = myUserId();
    if (vaultKey && vaultKey->userId != me)
        vaultKey.reset(); // derived for another account: never used for this one
    if (vaultKey) {
        // A copy of the future: the result is read, never moved out of the state.
        const QFuture<QByteArray> derivation = vaultKey->key;
        // The worker's exception is rethrown by co_await. An empty key leaves the block without a
        // log line and also ends in nullopt.
        try {
            const QByteArray key = co_await derivation;
            if (!key.isEmpty())
                co_return key;
        } catch (...) {
            logCurrentFailure(QStringLiteral("setE2eeAccountKey"));
        }
        co_return std::nullopt; // a failed derivation: the stored record is not consulted
    }
    try {
        const auto record = co_await keyStore->read(QString::fromLatin1(kVaultKeyName));
        if (!record)
            co_return std::nullopt;
        co_return crypto::AccountBackup::keyFromRecord(*record, me);
    } catch (...) {
        logCurrentFailure(QStringLiteral("readVaultKey"));
    }
    co_return std::nullopt;
}

// ---- restore, import, push and refetch ----

QCoro::Task<void> E2eeHooks::State::restoreFromAccountBackup()
{
    // The core is tested again after the download because it can go away while the call is
    // suspended.
    if (!core)
        co_return;
    const wire::E2eeBackupGetRequest request;
    const auto reply = co_await core->chatClient().getE2eeBackup(request);
    if (!reply.ok() || !core)
        co_return;
    const auto key = co_await vaultKeyOrStored();
    if (!key)
        co_return; // there is no prompt for the vault password
    const wire::E2eeBackupResponse &vault = reply.value;
    if (vault.identity_present() && !vault.identity_blob().empty()) {
        const auto bundle = crypto::AccountBackup::openJson(*key, bytes(vault.identity_blob()));
        // Must run only after the null and is_object tests in the condition below, since it
        // dereferences the bundle.
        const auto isText = [&](const char *name) {
            const auto it = bundle->find(name);
            return it != bundle->end() && it->is_string();
        };
        // A wrong vault key ends here as well: its history would not open either.
        if (!bundle || !bundle->is_object() || !isText("sign") || !isText("dh"))
            co_return;
        // The identity comes before the history. Sessions are cleared only when the import reports
        // a change, so restoring the identity already in place keeps them.
        const bool changed = co_await e2ee().keys().importIdentityBundle(*bundle);
        if (changed)
            co_await e2ee().keys().clearAllSessions();
    }
    std::vector<HistoryEntry> entries = entriesOf(vault);
    co_await importVaultHistory(*key, std::move(entries));
}

// Opens the vault entries the cache lacks and returns the count reported by the cache. Entries
// without an id, or that do not open to strict UTF-8, are skipped and not marked as pushed.
QCoro::Task<int> E2eeHooks::State::importVaultHistory(QByteArray key, std::vector<HistoryEntry> entries)
{
    const auto self = shared_from_this();
    co_await syncCacheAccount();
    QHash<QString, QString> collected;
    for (const HistoryEntry &entry : entries) {
        if (entry.id.isEmpty())
            continue;
        // A text already held is not decrypted again. Its hash is noted, so the next push leaves
        // it out as long as the cached text stays the same.
        if (const auto held = cache->byId().constFind(entry.id); held != cache->byId().cend()) {
            pushed.insert(entry.id, qHash(*held));
            continue;
        }
        const auto opened = crypto::AccountBackup::open(key, entry.blob);
        const auto text = opened ? strictUtf8(*opened) : std::nullopt;
        if (!text)
            continue;
        collected.insert(entry.id, *text);
        pushed.insert(entry.id, qHash(*text));
    }
    if (collected.isEmpty())
        co_return 0;
    // These ids now have a text, so their mark as undecryptable is dropped before the cache takes
    // them in.
    for (auto it = collected.cbegin(); it != collected.cend(); ++it)
        undecryptable.remove(it.key());
    const int added = co_await cache->importEntries(collected);
    co_return added;
}

// Uploads only entries whose text hash differs from both the last one pushed and the one in
// flight. With three cached texts, one pushed unchanged, one pushed and edited since, and one new,
// the request carries two.
QCoro::Task<void> E2eeHooks::State::pushHistoryDelta()
{
    const auto self = shared_from_this();
    const auto key = co_await vaultKeyOrStored();
    if (!key || !core)
        co_return;
    co_await syncCacheAccount();
    const QHash<QString, QString> all = co_await cache->exportAll();
    wire::E2eeBackupPutRequest request;
    QHash<QString, size_t> sent;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (it.key().isEmpty())
            continue;
        const size_t hash = qHash(it.value());
        const auto known = pushed.constFind(it.key());
        const auto inFlight = pushing.constFind(it.key());
        if ((known != pushed.cend() && *known == hash) || (inFlight != pushing.cend() && *inFlight == hash))
            continue;
        auto *entry = request.add_history();
        entry->set_msg_id(it.key().toStdString());
        const QByteArray blob = crypto::AccountBackup::seal(*key, it.value().toUtf8());
        entry->set_blob(blob.constData(), std::size_t(blob.size()));
        sent.insert(it.key(), hash);
    }
    if (sent.isEmpty() || !core)
        co_return;
    // No suspension lies between the comparison above and this line, so a second push started
    // during the upload sees these hashes and does not send them twice.
    pushing.insert(sent);
    const auto reply = co_await core->chatClient().putE2eeBackup(std::move(request));
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        // A later push may have put a newer hash under the same id while this one waited. Only
        // this upload's own hash is removed.
        if (pushing.value(it.key()) == it.value())
            pushing.remove(it.key());
    }
    // A failed upload leaves the entries for the next push.
    if (reply.ok())
        pushed.insert(sent);
}

QCoro::Task<void> E2eeHooks::State::refetchVault()
{
    const auto self = shared_from_this();
    const auto key = co_await vaultKeyOrStored();
    if (!key || !core)
        co_return;
    const wire::E2eeBackupGetRequest request;
    const auto reply = co_await core->chatClient().getE2eeBackup(request);
    if (!reply.ok())
        co_return;
    std::vector<HistoryEntry> entries = entriesOf(reply.value);
    const int added = co_await importVaultHistory(*key, std::move(entries));
    // Signalled only when the import added something, so a refetch that brings nothing new stays
    // silent.
    if (added > 0)
        textsOpenable();
}

} // namespace services
