/*
 * Runs the key set-up that must end before encrypted texts can be opened, and lets opening jobs
 * wait for it. publishKeys() binds the keys and cache to the user, restores the vault when a key
 * is at hand, then sets restored and wakes the jobs suspended in awaitRestore(). Peer key bundles
 * are fetched here too.
 */
#include "services/E2eeHooksState.h"

#include "crypto/E2eeKeyManager.h"
#include "crypto/PreKeyBundle.h"
#include "services/ServiceCore.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <utility>

namespace services {

using namespace e2ee_detail;

// ---- the key set-up run and the restore wait ----

QCoro::Task<bool> E2eeHooks::State::awaitRestore()
{
    const auto self = shared_from_this();
    // With no run in progress there is nothing to wait for, and the current value of restored is
    // the answer at once.
    if (core && restoreRun && !restoreRun->isFinished()) {
        auto wake = std::make_shared<QPromise<void>>();
        wake->start();
        const QFuture<void> woken = wake->future();
        util::TimerHandle timer = clock->after(kRestoreWaitMs, &context, [wake] {
            if (!wake->future().isFinished())
                wake->finish();
        });
        restoreWaiters.push_back({wake, timer});
        co_await woken;
        timer.cancel();
        // Needed when the timer ended the wait; after wakeRestoreWaiters() the entry is already
        // gone.
        std::erase_if(restoreWaiters, [&](const RestoreWaiter &waiter) { return waiter.wake == wake; });
    }
    // False means that the wait timed out, no run has ended yet, or the hooks were closed.
    co_return restored &&core != nullptr;
}

QCoro::Task<void> E2eeHooks::State::publishKeys()
{
    const auto self = shared_from_this();
    // A call during a run joins it, so two set-ups never work on the keys at once.
    if (runningSetup) {
        const QFuture<void> running = *runningSetup;
        co_await running;
        co_return;
    }
    restored = false;
    QPromise<void> run;
    run.start();
    const QFuture<void> runFuture = run.future();
    restoreRun = runFuture;
    runningSetup = runFuture;
    try {
        co_await setupRun();
    } catch (...) {
        logCurrentFailure(QStringLiteral("publishE2eeKeys"));
    }
    // Set even after a failed run: it means the run is over, not that it succeeded. It must come
    // before the wake-up below, because woken jobs read it to decide whether to go on.
    restored = true;
    // The restore may have brought what earlier attempts lacked, so they get another chance.
    undecryptable.clear();
    if (repaintPending) {
        repaintPending = false;
        textsOpenable();
    }
    run.finish();
    wakeRestoreWaiters();
    runningSetup.reset(); // a second run waits for this one, so the running one is this
}

QCoro::Task<void> E2eeHooks::State::setupRun()
{
    const QString me = myUserId();
    if (!me.isEmpty()) {
        // Owner and account are set before the restore, so that restored texts land in this user's
        // cache.
        co_await e2ee().keys().bindOwner(me);
        co_await syncCacheAccount();
    }
    const auto key = co_await vaultKeyOrStored();
    if (key)
        co_await restoreFromAccountBackup();
}

QCoro::Task<std::optional<crypto::PreKeyBundle>> E2eeHooks::State::fetchPreKeyBundle(QString userId)
{
    const auto self = shared_from_this();
    if (!core)
        co_return std::nullopt;
    wire::GetPreKeyBundleRequest request;
    request.set_user_id(userId.toStdString());
    const auto reply = co_await core->chatClient().getPreKeyBundle(std::move(request));
    // A failed call throws, while a user without a published bundle gives an empty result, so
    // callers can tell the two apart.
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
    // The one-time key is optional and needs both parts: id 0 with key bytes is taken, id -1 or an
    // empty key leaves both fields unset.
    if (response.one_time_pre_key_id() >= 0 && !response.one_time_pre_key_pub().empty()) {
        bundle.oneTimePreKeyPub = bytes(response.one_time_pre_key_pub());
        bundle.oneTimePreKeyId = response.one_time_pre_key_id();
    }
    co_return bundle;
}

namespace e2ee_detail {

QCoro::Task<std::optional<crypto::PreKeyBundle>> fetchBundleFor(std::weak_ptr<E2eeHooks::State> weak, QString userId)
{
    // The locked pointer is held until the fetch ends, so the state cannot vanish midway.
    const auto state = weak.lock();
    if (!state)
        co_return std::nullopt;
    co_return co_await state->fetchPreKeyBundle(std::move(userId));
}

} // namespace e2ee_detail

} // namespace services
