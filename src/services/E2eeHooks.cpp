#include "services/E2eeHooksState.h"

#include "crypto/E2eeInner.h"
#include "crypto/E2eeKeyManager.h"
#include "crypto/E2eeMessageCache.h"
#include "crypto/E2eeOpenException.h"
#include "crypto/E2eeService.h"
#include "crypto/PrefsKeyStore.h"
#include "services/ServiceCore.h"
#include "services/storage/PrefsStore.h"

#include <QHash>

#include <algorithm>
#include <exception>
#include <utility>

namespace services {

using crypto::E2eeService;
using namespace e2ee_detail;

E2eeHooks::State::State(ServiceCore &serviceCore, std::function<void(const wire::Envelope &)> dispatchFn, Options opts)
    : core(&serviceCore)
    , dispatch(std::move(dispatchFn))
    , options(std::move(opts))
{
    keyStore = options.makeKeyStore ? options.makeKeyStore() : std::make_unique<crypto::PrefsKeyStore>();
    PrefsStore &prefs = options.prefs ? *options.prefs : PrefsStore::instance();
    cache = std::make_unique<crypto::E2eeMessageCache>(prefs, *keyStore);

    pushTimer.setSingleShot(true);
    pushTimer.setInterval(options.pushDelay);
    QObject::connect(&pushTimer, &QTimer::timeout, &pushTimer,
        [this] { launch(pushHistoryDelta(), QStringLiteral("pushHistoryDelta")); });
    refetchTimer.setSingleShot(true);
    refetchTimer.setInterval(options.refetchDelay);
    QObject::connect(&refetchTimer, &QTimer::timeout, &refetchTimer,
        [this] { launch(refetchVault(), QStringLiteral("refetchVault")); });
}

void E2eeHooks::State::close()
{
    core = nullptr;
    dispatch = nullptr;
    identityChanged = nullptr;
    pushTimer.stop();
    refetchTimer.stop();
    // Tasks that never started end with an error; the one running stops at its next step.
    for (Job &job : std::exchange(queue, {}))
        job.done->finish(std::make_exception_ptr(std::runtime_error("the server client is gone")));
}

E2eeService &E2eeHooks::State::e2ee()
{
    if (!service) {
        auto keys = options.makeKeyStore ? options.makeKeyStore() : std::make_unique<crypto::PrefsKeyStore>();
        const std::weak_ptr<State> weak = weak_from_this();
        service = std::make_unique<E2eeService>(
            std::make_unique<crypto::E2eeKeyManager>(std::move(keys)),
            [weak](QString userId) { return fetchBundleFor(weak, std::move(userId)); },
            options.listDevices ? options.listDevices : E2eeService::DeviceLister(&noDevices),
            [weak]() -> std::optional<QString> {
                const auto state = weak.lock();
                const QString me = state ? state->myUserId() : QString();
                return me.isEmpty() ? std::nullopt : std::optional<QString>(me);
            },
            [weak](const QString &userId) {
                if (const auto state = weak.lock(); state && state->identityChanged)
                    state->identityChanged(userId);
            });
    }
    return *service;
}

void E2eeHooks::State::fireReconnect()
{
    if (!core || !core->callbacks.onReconnect)
        return;
    try {
        core->callbacks.onReconnect();
    } catch (const std::exception &error) {
        ServiceCore::logFail(QStringLiteral("onReconnect"), QString::fromUtf8(error.what()));
    }
}

void E2eeHooks::State::needsRepaint()
{
    if (restored)
        fireReconnect();
    else
        repaintPending = true;
}

void E2eeHooks::State::rememberUndecryptable(const QString &messageId)
{
    if (messageId.isEmpty() || !restored || myUserId().isEmpty())
        return;
    if (undecryptable.size() > kUndecryptableLimit)
        undecryptable.clear();
    undecryptable.insert(messageId);
}

void E2eeHooks::State::scheduleVaultPush()
{
    if (core)
        pushTimer.start(); // restarts a pending one: the upload follows the last change
}

void E2eeHooks::State::scheduleVaultRefetch()
{
    if (!core || refetchTimer.isActive())
        return;
    const auto now = Clock::now();
    if (lastRefetch && now - *lastRefetch < options.refetchMinGap)
        return;
    lastRefetch = now;
    refetchTimer.start();
}

// ---- the decrypt queue ----

QCoro::Task<void> E2eeHooks::State::enqueue(std::function<QCoro::Task<void>()> task)
{
    const auto self = shared_from_this();
    auto done = std::make_shared<Gate>();
    if (!core) {
        done->finish(std::make_exception_ptr(std::runtime_error("the server client is gone")));
    } else {
        queue.push_back({std::move(task), done});
        if (!draining)
            launch(drain(), QStringLiteral("decryptQueue"));
    }
    co_await waitGate(done);
    if (done->error)
        std::rethrow_exception(done->error);
}

QCoro::Task<void> E2eeHooks::State::drain()
{
    const auto self = shared_from_this();
    draining = true;
    while (!queue.empty()) {
        Job job = std::move(queue.front());
        queue.pop_front();
        std::exception_ptr error;
        try {
            co_await job.run();
        } catch (...) {
            error = std::current_exception(); // the caller gets it; the next task starts regardless
        }
        job.done->finish(error);
    }
    draining = false;
}

// ---- live envelopes ----

QCoro::Task<void> E2eeHooks::State::openLive(wire::Envelope envelope)
{
    const auto self = shared_from_this();
    co_await decryptEnvelope(&envelope);

    if (envelope.type() == "edit" && E2eeService::isEncrypted(qs(envelope.edit_text()))) {
        const QString me = myUserId();
        const QString ciphertext = qs(envelope.edit_text());
        QString peer = E2eeService::fanoutFromUser(ciphertext).value_or(QString());
        const auto dmPeer = peerOf(qs(envelope.chat_id()), me);
        if (peer.isEmpty())
            peer = dmPeer.value_or(QString());
        else if (dmPeer && peer != *dmPeer && peer != me)
            peer = *dmPeer; // a copy naming a third user is not this chat's to edit: it will not open
        const QString messageId = qs(envelope.message_id());
        QString opened = placeholder();
        try {
            opened = co_await decryptText(messageId, peer, ciphertext, true);
        } catch (...) { }
        envelope.set_edit_text(opened.toStdString());
    }

    if (dispatch)
        dispatch(envelope);
}

QCoro::Task<void> E2eeHooks::State::decryptEnvelope(wire::Envelope *envelope)
{
    if (!service || !envelope->has_message())
        co_return;
    wire::Message *message = envelope->mutable_message();
    const QString ciphertext = qs(message->text());
    if (!E2eeService::isEncrypted(ciphertext))
        co_return;
    const QString messageId = qs(message->id());
    const QString senderId = qs(message->sender_id());
    try {
        const QString opened = co_await decryptText(messageId, senderId, ciphertext, false);
        applyOpenedToProto(*message, opened);
    } catch (...) {
        // the envelope goes on as it came
    }
}

QCoro::Task<void> E2eeHooks::State::syncCacheAccount()
{
    const QString me = myUserId();
    if (core && cache->account() != me)
        co_await cache->setAccount(me);
}

QCoro::Task<bool> E2eeHooks::State::awaitRestore()
{
    if (const auto run = restoreRun)
        co_await waitGate(run, options.restoreWait);
    co_return restored;
}

QCoro::Task<OpenOutcome> E2eeHooks::State::tryOpen(QString peer, QString ciphertext, bool live)
{
    OpenOutcome outcome;
    try {
        const auto opened = co_await e2ee().openFromPeer(peer, ciphertext, live);
        if (opened) {
            outcome.result = OpenResult::Opened;
            outcome.text = *opened;
        }
    } catch (const crypto::E2eeOpenException &) {
        outcome.result = OpenResult::OpenFailure;
    } catch (...) {
        outcome.result = OpenResult::OtherError;
    }
    co_return outcome;
}

QCoro::Task<void> E2eeHooks::State::keepOpened(QString messageId, QString peer, QString text, bool established)
{
    if (established && !peer.isEmpty())
        co_await e2ee().keys().markEncryptionEstablished(peer);
    co_await cache->put(messageId, text);
    scheduleVaultPush();
}

QCoro::Task<QString> E2eeHooks::State::decryptText(QString messageId, QString peer, QString ciphertext, bool edit)
{
    const auto self = shared_from_this();
    co_await syncCacheAccount();
    // An edit keeps the id of the message it replaces, whose old text the cache holds by that id:
    // only the edit's own ciphertext may answer for it.
    const QString cacheId = edit ? QString() : messageId;
    const auto hit = co_await cache->get(cacheId, ciphertext);
    if (hit)
        co_return *hit;

    if (!restored) {
        co_await awaitRestore();
        if (!core)
            co_return placeholder();
        if (!restored) {
            needsRepaint();
            co_return placeholder();
        }
    }

    const QString me = myUserId();
    // No fallback to the sender an envelope names itself: only the sender the service reports may
    // speak in its name, so a message without one is not opened.

    if (!peer.isEmpty() && peer != me) {
        const OpenOutcome outcome = co_await tryOpen(peer, ciphertext, true);
        if (outcome.result == OpenResult::Opened) {
            co_await keepOpened(messageId, peer, outcome.text, true);
            co_return outcome.text;
        }
        scheduleVaultRefetch();
        if (outcome.result == OpenResult::OpenFailure)
            rememberUndecryptable(messageId);
        co_return placeholder();
    }

    if (E2eeService::isFanout(ciphertext)) {
        const OpenOutcome outcome = co_await tryOpen(peer, ciphertext, true);
        if (outcome.result == OpenResult::Opened) {
            co_await keepOpened(messageId, peer, outcome.text, false);
            co_return outcome.text;
        }
        scheduleVaultRefetch();
        if (outcome.result == OpenResult::OpenFailure)
            rememberUndecryptable(messageId);
        co_return placeholder();
    }

    scheduleVaultRefetch();
    co_return placeholder();
}

// ---- history pages ----

QCoro::Task<void> E2eeHooks::State::decryptList(std::vector<model::Message> *messages)
{
    const auto self = shared_from_this();
    if (!service || !messages)
        co_return;

    std::vector<model::Message *> selected;
    for (model::Message &message : *messages) {
        if (message.text && E2eeService::isEncrypted(*message.text))
            selected.push_back(&message);
    }
    if (selected.empty())
        co_return;

    co_await syncCacheAccount();
    std::vector<model::Message *> pending;
    for (model::Message *message : selected) {
        const QString id = message->id.value_or(QString());
        const QString ciphertext = *message->text;
        const auto hit = co_await cache->get(id, ciphertext);
        if (hit)
            applyOpened(*message, *hit);
        else
            pending.push_back(message);
    }
    if (pending.empty())
        co_return;

    const bool ready = co_await awaitRestore();
    if (!ready) {
        for (model::Message *message : pending)
            message->text = placeholder();
        needsRepaint();
        co_return;
    }

    // Named first: g++ 12 mishandles a closure temporary that lives across a suspension.
    std::function<QCoro::Task<void>()> job = [self, pending] { return self->openPage(pending); };
    try {
        co_await enqueue(std::move(job));
    } catch (...) { }
    // Whatever the queue could not reach is never shown as raw ciphertext.
    for (model::Message *message : pending) {
        if (message->text && E2eeService::isEncrypted(*message->text))
            message->text = placeholder();
    }
}

QCoro::Task<void> E2eeHooks::State::openPage(std::vector<model::Message *> pending)
{
    const auto self = shared_from_this();
    // Ratchet chains advance one message at a time, oldest first.
    std::stable_sort(pending.begin(), pending.end(),
        [](const model::Message *a, const model::Message *b) { return a->seq < b->seq; });
    bool refetch = false;
    for (model::Message *message : pending) {
        const QString id = message->id.value_or(QString());
        const QString ciphertext = message->text.value_or(QString());
        const auto hit = co_await cache->get(id, ciphertext);
        if (hit) {
            applyOpened(*message, *hit);
            continue;
        }
        const QString me = myUserId();
        // Only the sender the service reports, never the one the envelope names itself.
        const QString peer = message->senderId.value_or(QString());

        bool failed = false;
        if (!message->out && !peer.isEmpty() && peer != me) {
            if (!id.isEmpty() && undecryptable.contains(id)) {
                failed = true;
            } else {
                const OpenOutcome outcome = co_await tryOpen(peer, ciphertext, false);
                if (outcome.result == OpenResult::Opened) {
                    applyOpened(*message, outcome.text);
                    co_await keepOpened(id, peer, outcome.text, true);
                } else {
                    failed = true;
                    rememberUndecryptable(id);
                }
            }
        } else if (E2eeService::isFanout(ciphertext)) {
            const OpenOutcome outcome = co_await tryOpen(peer, ciphertext, false);
            if (outcome.result == OpenResult::Opened) {
                applyOpened(*message, outcome.text);
                co_await keepOpened(id, peer, outcome.text, false);
            } else {
                failed = true;
                if (outcome.result == OpenResult::OpenFailure)
                    rememberUndecryptable(id);
            }
        } else {
            failed = true;
        }
        if (failed) {
            message->text = placeholder();
            refetch = true;
        }
    }
    if (refetch)
        scheduleVaultRefetch();
}

// ---- E2eeHooks ----

E2eeHooks::E2eeHooks(ServiceCore &core, std::function<void(const wire::Envelope &)> dispatch)
    : E2eeHooks(core, std::move(dispatch), Options{})
{ }

E2eeHooks::E2eeHooks(ServiceCore &core, std::function<void(const wire::Envelope &)> dispatch, Options options)
    : m_state(std::make_shared<State>(core, std::move(dispatch), std::move(options)))
{ }

E2eeHooks::~E2eeHooks()
{
    m_state->close();
}

bool E2eeHooks::handleItem(const wire::Envelope &envelope)
{
    const auto &state = m_state;
    if (!state->service || !state->core)
        return false;
    const bool text = envelope.has_message() && E2eeService::isEncrypted(qs(envelope.message().text()));
    const bool edit = envelope.type() == "edit" && E2eeService::isEncrypted(qs(envelope.edit_text()));
    if (!text && !edit)
        return false;
    // The queued copy is the one that gets opened: the caller's envelope stays as it came.
    launch(
        state->enqueue([state, copy = envelope] { return state->openLive(copy); }), QStringLiteral("decryptEnvelope"));
    return true;
}

QCoro::Task<void> E2eeHooks::decryptList(std::vector<model::Message> *messages)
{
    return m_state->decryptList(messages);
}

QCoro::Task<void> E2eeHooks::enqueue(std::function<QCoro::Task<void>()> task)
{
    return m_state->enqueue(std::move(task));
}

crypto::E2eeService &E2eeHooks::e2ee()
{
    return m_state->e2ee();
}

bool E2eeHooks::hasE2ee() const
{
    return m_state->service != nullptr;
}

crypto::E2eeMessageCache &E2eeHooks::messageCache()
{
    return *m_state->cache;
}

QCoro::Task<bool> E2eeHooks::e2eeActiveFor(QString)
{
    co_return false; // nothing is encrypted any more
}

void E2eeHooks::setE2eeAccountKey(QString password, QString userId)
{
    if (password.isEmpty() || userId.isEmpty())
        return;
    auto derivation = std::make_shared<State::Kek>();
    m_state->kek = derivation;
    launch(m_state->deriveKek(derivation, std::move(password), std::move(userId)), QStringLiteral("setE2eeAccountKey"));
}

QCoro::Task<void> E2eeHooks::publishE2eeKeys()
{
    return m_state->publishKeys();
}

QCoro::Task<std::optional<crypto::PreKeyBundle>> E2eeHooks::fetchPreKeyBundle(QString userId)
{
    return m_state->fetchPreKeyBundle(std::move(userId));
}

void E2eeHooks::setIdentityChangedHook(std::function<void(const QString &)> hook)
{
    m_state->identityChanged = std::move(hook);
}

bool E2eeHooks::isE2eeDm(const QString &)
{
    return false;
}

std::optional<QString> E2eeHooks::peerOf(const QString &chatId, const QString &myUserId)
{
    const QLatin1String prefix("dm_");
    if (myUserId.isEmpty() || !chatId.startsWith(prefix))
        return std::nullopt;
    const QString rest = chatId.mid(prefix.size());
    if (rest.startsWith(myUserId + QLatin1Char('_')))
        return rest.mid(myUserId.size() + 1);
    if (rest.endsWith(QLatin1Char('_') + myUserId))
        return rest.left(rest.size() - myUserId.size() - 1);
    return std::nullopt;
}

bool E2eeHooks::isOldCiphertext(const QString &text)
{
    return text.startsWith(QStringLiteral("🔒")) || text == placeholder();
}

void E2eeHooks::applyOpenedToProto(wire::Message &message, const QString &opened)
{
    if (isOldCiphertext(opened)) {
        message.set_text(placeholder().toStdString());
        return;
    }
    const crypto::E2eeInner inner = crypto::E2eeInner::decode(opened);
    if (inner.text.isEmpty())
        message.clear_text();
    else
        message.set_text(inner.text.toStdString());
    if (inner.replyText)
        message.mutable_reply()->set_text(inner.replyText->toStdString());
    if (inner.pollQuestion && message.has_poll()) {
        wire::PollData *poll = message.mutable_poll();
        poll->set_question(inner.pollQuestion->toStdString());
        QHash<QString, QString> byId;
        for (const auto &option : inner.pollOptions.value_or(QList<crypto::E2eePollOption>()))
            byId.insert(option.id, option.text); // a later duplicate wins
        for (auto &option : *poll->mutable_options()) {
            if (const auto it = byId.constFind(qs(option.id())); it != byId.cend())
                option.set_text(it->toStdString());
        }
    }
    if (inner.forwardName && !inner.forwardName->isEmpty()) {
        wire::ForwardInfo *forwarded = message.mutable_forwarded();
        forwarded->set_from_name(inner.forwardName->toStdString());
        forwarded->set_from_id(inner.forwardId.value_or(QString()).toStdString());
    }
}

bool E2eeHooks::restored() const
{
    return m_state->restored;
}

bool E2eeHooks::repaintPending() const
{
    return m_state->repaintPending;
}

bool E2eeHooks::vaultPushPending() const
{
    return m_state->pushTimer.isActive();
}

bool E2eeHooks::vaultRefetchPending() const
{
    return m_state->refetchTimer.isActive();
}

int E2eeHooks::undecryptableCount() const
{
    return int(m_state->undecryptable.size());
}

void E2eeHooks::rememberUndecryptable(const QString &messageId)
{
    m_state->rememberUndecryptable(messageId);
}

} // namespace services
