#include "services/E2eeHooksState.h"

#include "crypto/AccountBackup.h"
#include "crypto/E2eeKeyManager.h"
#include "crypto/E2eeMessageCache.h"
#include "crypto/PreKeyBundle.h"
#include "services/ServiceCore.h"

#include <QHash>

#include <utility>

namespace services {

using namespace e2ee_detail;

// ---- key set-up and the vault ----

QCoro::Task<void> E2eeHooks::State::publishKeys()
{
    const auto self = shared_from_this();
    if (const auto running = runningSetup) {
        co_await waitGate(running);
        co_return;
    }
    restored = false;
    const auto run = std::make_shared<Gate>();
    restoreRun = run;
    runningSetup = run;
    try {
        co_await setupRun();
    } catch (...) { }
    restored = true;
    undecryptable.clear();
    if (repaintPending) {
        repaintPending = false;
        fireReconnect();
    }
    run->finish();
    if (runningSetup == run)
        runningSetup.reset();
}

QCoro::Task<void> E2eeHooks::State::setupRun()
{
    const QString me = myUserId();
    if (!me.isEmpty()) {
        co_await e2ee().keys().bindOwner(me);
        co_await syncCacheAccount();
    }
    const auto key = co_await kekOrStored();
    if (key)
        co_await restoreFromAccountBackup();
}

QCoro::Task<std::optional<QByteArray>> E2eeHooks::State::kekOrStored()
{
    if (const auto derivation = kek) {
        co_await waitGate(derivation->ready);
        co_return derivation->key;
    }
    const QString name = QString::fromLatin1(kVaultKeyName);
    try {
        const auto record = co_await keyStore->read(name);
        if (!record)
            co_return std::nullopt;
        co_return crypto::AccountBackup::keyFromRecord(*record, myUserId());
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<void> E2eeHooks::State::deriveKek(std::shared_ptr<Kek> target, QString password, QString userId)
{
    const auto self = shared_from_this();
    QByteArray key;
    try {
        key = co_await crypto::AccountBackup::deriveKey(password, userId);
    } catch (...) { }
    if (key.isEmpty()) {
        target->ready->finish();
        co_return;
    }
    target->key = key;
    target->ready->finish();
    const QString name = QString::fromLatin1(kVaultKeyName);
    const QString record = crypto::AccountBackup::keyRecord(userId, key);
    co_await keyStore->write(name, record);
}

QCoro::Task<void> E2eeHooks::State::restoreFromAccountBackup()
{
    if (!core)
        co_return;
    const wire::E2eeBackupGetRequest request;
    const auto reply = co_await core->chat->getE2eeBackup(request);
    if (!reply.ok() || !core)
        co_return;
    const auto key = co_await kekOrStored();
    if (!key)
        co_return; // there is no prompt for the vault password
    const wire::E2eeBackupResponse &vault = reply.value;
    if (vault.identity_present() && !vault.identity_blob().empty()) {
        const auto bundle = crypto::AccountBackup::openJson(*key, bytes(vault.identity_blob()));
        const auto isText = [&](const char *name) {
            const auto it = bundle->find(name);
            return it != bundle->end() && it->is_string();
        };
        // A wrong vault key ends here as well: its history would not open either.
        if (!bundle || !bundle->is_object() || !isText("sign") || !isText("dh"))
            co_return;
        const bool changed = co_await e2ee().keys().importIdentityBundle(*bundle);
        if (changed)
            co_await e2ee().keys().clearAllSessions();
    }
    std::vector<HistoryEntry> entries = entriesOf(vault);
    co_await importVaultHistory(*key, std::move(entries));
}

QCoro::Task<int> E2eeHooks::State::importVaultHistory(QByteArray key, std::vector<HistoryEntry> entries)
{
    const auto self = shared_from_this();
    co_await syncCacheAccount();
    QHash<QString, QString> collected;
    for (const HistoryEntry &entry : entries) {
        if (entry.id.isEmpty())
            continue;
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
    for (auto it = collected.cbegin(); it != collected.cend(); ++it)
        undecryptable.remove(it.key());
    co_return co_await cache->importEntries(collected);
}

QCoro::Task<void> E2eeHooks::State::pushHistoryDelta()
{
    const auto self = shared_from_this();
    const auto key = co_await kekOrStored();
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
    pushing.insert(sent);
    const auto reply = co_await core->chat->putE2eeBackup(std::move(request));
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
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
    const auto key = co_await kekOrStored();
    if (!key || !core)
        co_return;
    const wire::E2eeBackupGetRequest request;
    const auto reply = co_await core->chat->getE2eeBackup(request);
    if (!reply.ok())
        co_return;
    std::vector<HistoryEntry> entries = entriesOf(reply.value);
    const int added = co_await importVaultHistory(*key, std::move(entries));
    if (added > 0)
        fireReconnect();
}

QCoro::Task<std::optional<crypto::PreKeyBundle>> E2eeHooks::State::fetchPreKeyBundle(QString userId)
{
    const auto self = shared_from_this();
    if (!core)
        co_return std::nullopt;
    wire::GetPreKeyBundleRequest request;
    request.set_user_id(userId.toStdString());
    const auto reply = co_await core->chat->getPreKeyBundle(std::move(request));
    if (!reply.ok())
        throw ServiceError::fromStatus(reply.status);
    const wire::PreKeyBundleResponse &response = reply.value;
    if (!response.available())
        co_return std::nullopt;
    crypto::PreKeyBundle bundle;
    bundle.identitySignPub = bytes(response.identity_sign_pub());
    bundle.identityDhPub = bytes(response.identity_dh_pub());
    bundle.signedPreKeyPub = bytes(response.signed_pre_key_pub());
    bundle.signedPreKeySig = bytes(response.signed_pre_key_sig());
    bundle.signedPreKeyId = response.signed_pre_key_id();
    if (response.one_time_pre_key_id() >= 0 && !response.one_time_pre_key_pub().empty()) {
        bundle.oneTimePreKeyPub = bytes(response.one_time_pre_key_pub());
        bundle.oneTimePreKeyId = response.one_time_pre_key_id();
    }
    co_return bundle;
}

namespace e2ee_detail {

QCoro::Task<std::optional<crypto::PreKeyBundle>> fetchBundleFor(std::weak_ptr<E2eeHooks::State> weak, QString userId)
{
    const auto state = weak.lock();
    if (!state)
        co_return std::nullopt;
    co_return co_await state->fetchPreKeyBundle(std::move(userId));
}

} // namespace e2ee_detail

} // namespace services
