#include "services/E2eeHooks.h"

#include "crypto/AccountBackup.h"
#include "crypto/E2eeInner.h"
#include "crypto/E2eeKeyManager.h"
#include "crypto/E2eeMessageCache.h"
#include "crypto/E2eeOpenException.h"
#include "crypto/E2eeService.h"
#include "crypto/PreKeyBundle.h"
#include "crypto/PrefsKeyStore.h"
#include "services/ServiceCore.h"
#include "services/storage/PrefsStore.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <exception>
#include <utility>

namespace services {

using crypto::E2eeService;

namespace {

using Clock = std::chrono::steady_clock;

QString qs(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

QByteArray bytes(const std::string &raw)
{
    return QByteArray(raw.data(), qsizetype(raw.size()));
}

QString placeholder()
{
    return QString::fromUtf8(E2eeHooks::kPlaceholder);
}

std::optional<QString> strictUtf8(const QByteArray &data)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Something that ends once. Waiters are resumed from the event loop, never from inside the code
// that ends it, so that code never runs a waiter's continuation on its own stack.
struct Gate {
    bool finished = false;
    std::exception_ptr error;
    std::vector<std::function<void()>> waiters;

    void finish(std::exception_ptr failure = nullptr)
    {
        if (finished)
            return;
        finished = true;
        error = std::move(failure);
        for (auto &resume : std::exchange(waiters, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(resume), Qt::QueuedConnection);
    }
};

struct GateAwaiter {
    std::shared_ptr<Gate> gate;
    std::optional<std::chrono::milliseconds> timeout;

    bool await_ready() const noexcept { return gate->finished; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // Whichever comes first, the end or the time-out, resumes; the other finds it done.
        auto resumed = std::make_shared<bool>(false);
        std::function<void()> resume = [handle, resumed] {
            if (*resumed)
                return;
            *resumed = true;
            handle.resume();
        };
        gate->waiters.push_back(resume);
        if (timeout)
            QTimer::singleShot(*timeout, QCoreApplication::instance(), resume);
    }
    void await_resume() const noexcept {}
};

QCoro::Task<void> waitGate(std::shared_ptr<Gate> gate,
                           std::optional<std::chrono::milliseconds> timeout = std::nullopt)
{
    GateAwaiter awaiter{std::move(gate), timeout};
    co_await awaiter;
}

QCoro::Task<void> runLogged(QCoro::Task<void> task, QString operation)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        ServiceCore::logFail(operation, QString::fromUtf8(error.what()));
    } catch (...) {
        ServiceCore::logFail(operation, QStringLiteral("unknown error"));
    }
}

// Starts a task nobody waits for; its failure becomes one log line.
void launch(QCoro::Task<void> task, const QString &operation)
{
    runLogged(std::move(task), operation);
}

QCoro::Task<QList<crypto::E2eeDeviceBundle>> noDevices(QString)
{
    co_return QList<crypto::E2eeDeviceBundle>{};
}

struct HistoryEntry {
    QString id;
    QByteArray blob;
};

std::vector<HistoryEntry> entriesOf(const wire::E2eeBackupResponse &response)
{
    std::vector<HistoryEntry> entries;
    entries.reserve(std::size_t(response.history_size()));
    for (const auto &entry : response.history())
        entries.push_back({qs(entry.msg_id()), bytes(entry.blob())});
    return entries;
}

enum class OpenResult { Opened, Nothing, OpenFailure, OtherError };

struct OpenOutcome {
    OpenResult result = OpenResult::Nothing;
    QString text;
};

void applyOpened(model::Message &message, const QString &opened)
{
    if (E2eeHooks::isOldCiphertext(opened))
        message.text = placeholder();
    else
        crypto::E2eeInner::decode(opened).applyTo(message);
}

} // namespace

struct E2eeHooks::State : std::enable_shared_from_this<E2eeHooks::State> {
    struct Job {
        std::function<QCoro::Task<void>()> run;
        std::shared_ptr<Gate> done;
    };
    struct Kek {
        std::shared_ptr<Gate> ready = std::make_shared<Gate>();
        std::optional<QByteArray> key;
    };

    State(ServiceCore &serviceCore, std::function<void(const wire::Envelope &)> dispatchFn, Options opts);

    ServiceCore *core; // null once the hooks are gone; work still running then stops quietly
    std::function<void(const wire::Envelope &)> dispatch;
    Options options;
    std::function<void(const QString &)> identityChanged;

    std::unique_ptr<crypto::KeyStore> keyStore; // the cache's key and the vault key record
    std::unique_ptr<crypto::E2eeMessageCache> cache;
    std::unique_ptr<E2eeService> service;

    std::deque<Job> queue;
    bool draining = false;

    // Texts known to be in the vault, by id, with a hash of the text, so an edited text goes up again.
    QHash<QString, size_t> pushed;
    QHash<QString, size_t> pushing;
    QSet<QString> undecryptable;
    QTimer pushTimer;
    QTimer refetchTimer;
    std::optional<Clock::time_point> lastRefetch;

    std::shared_ptr<Kek> kek;
    std::shared_ptr<Gate> restoreRun;
    std::shared_ptr<Gate> runningSetup;
    bool restored = false;
    bool repaintPending = false;

    void close();
    QString myUserId() const { return core ? core->myUserId : QString(); }
    E2eeService &e2ee();
    void fireReconnect();
    void needsRepaint();
    void rememberUndecryptable(const QString &messageId);
    void scheduleVaultPush();
    void scheduleVaultRefetch();

    QCoro::Task<void> enqueue(std::function<QCoro::Task<void>()> task);
    QCoro::Task<void> drain();
    QCoro::Task<void> openLive(wire::Envelope envelope);
    QCoro::Task<void> decryptEnvelope(wire::Envelope *envelope);
    QCoro::Task<QString> decryptText(QString messageId, QString peer, QString ciphertext, bool edit);
    QCoro::Task<OpenOutcome> tryOpen(QString peer, QString ciphertext, bool live);
    QCoro::Task<void> keepOpened(QString messageId, QString peer, QString text, bool established);
    QCoro::Task<void> decryptList(std::vector<model::Message> *messages);
    QCoro::Task<void> openPage(std::vector<model::Message *> pending);
    QCoro::Task<void> syncCacheAccount();
    QCoro::Task<bool> awaitRestore();

    QCoro::Task<void> publishKeys();
    QCoro::Task<void> setupRun();
    QCoro::Task<std::optional<QByteArray>> kekOrStored();
    QCoro::Task<void> deriveKek(std::shared_ptr<Kek> target, QString password, QString userId);
    QCoro::Task<void> restoreFromAccountBackup();
    QCoro::Task<int> importVaultHistory(QByteArray key, std::vector<HistoryEntry> entries);
    QCoro::Task<void> pushHistoryDelta();
    QCoro::Task<void> refetchVault();
    QCoro::Task<std::optional<crypto::PreKeyBundle>> fetchPreKeyBundle(QString userId);
};

namespace {

QCoro::Task<std::optional<crypto::PreKeyBundle>> fetchBundleFor(std::weak_ptr<E2eeHooks::State> weak, QString userId)
{
    const auto state = weak.lock();
    if (!state)
        co_return std::nullopt;
    co_return co_await state->fetchPreKeyBundle(std::move(userId));
}

} // namespace

E2eeHooks::State::State(ServiceCore &serviceCore, std::function<void(const wire::Envelope &)> dispatchFn,
                        Options opts)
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
        } catch (...) {
        }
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
    if (peer.isEmpty())
        peer = E2eeService::fanoutFromUser(ciphertext).value_or(QString());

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
    } catch (...) {
    }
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
        QString peer = message->senderId.value_or(QString());
        if (peer.isEmpty())
            peer = E2eeService::fanoutFromUser(ciphertext).value_or(QString());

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
    } catch (...) {
    }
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
    } catch (...) {
    }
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

// ---- E2eeHooks ----

E2eeHooks::E2eeHooks(ServiceCore &core, std::function<void(const wire::Envelope &)> dispatch)
    : E2eeHooks(core, std::move(dispatch), Options{})
{
}

E2eeHooks::E2eeHooks(ServiceCore &core, std::function<void(const wire::Envelope &)> dispatch, Options options)
    : m_state(std::make_shared<State>(core, std::move(dispatch), std::move(options)))
{
}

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
    launch(state->enqueue([state, copy = envelope] { return state->openLive(copy); }),
           QStringLiteral("decryptEnvelope"));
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
    launch(m_state->deriveKek(derivation, std::move(password), std::move(userId)),
           QStringLiteral("setE2eeAccountKey"));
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
