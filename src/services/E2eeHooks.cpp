/*
 * Holds the state behind the encrypted-chat hooks and turns opened messages back into a form fit
 * for disk. The public methods are mostly thin: they forward to a shared State, which running jobs
 * also hold, so it can outlive the hooks object; close() then empties core, and work that resumes
 * stops when it sees that. Opening a text feeds rememberReceived(), and the two snapshotForm()
 * overloads read those records to take the opened text out again. Vault uploads and refetches are
 * put off by timers, so bursts of changes or failures cause little traffic.
 */
#include "services/E2eeHooksState.h"

#include "crypto/E2eeInner.h"
#include "crypto/E2eeKeyManager.h"
#include "crypto/E2eeMessageCache.h"
#include "crypto/E2eeService.h"
#include "crypto/PrefsKeyStore.h"
#include "services/LiveEventMapping.h"
#include "services/LiveLog.h"
#include "services/ServiceCore.h"
#include "services/WireMapping.h"
#include "storage/PrefsStore.h"

#include <QHash>

#include <exception>
#include <utility>

namespace services {

using crypto::E2eeService;
using namespace e2ee_detail;

namespace e2ee_detail {

namespace {

QCoro::Task<QList<crypto::E2eeDeviceBundle>> noDevices(QString)
{
    co_return QList<crypto::E2eeDeviceBundle>{};
}

} // namespace

} // namespace e2ee_detail

// The clock is chosen from the member options, not from opts, which has been moved from by then.
// This relies on options being declared before clock in State.
E2eeHooks::State::State(ServiceCore &serviceCore, Options opts)
    : core(&serviceCore)
    , options(std::move(opts))
    , clock(options.clock ? options.clock : &util::Clock::system())
{
    // The key store must exist before the cache, which is built on a reference to it.
    keyStore = options.makeKeyStore ? options.makeKeyStore() : std::make_unique<crypto::PrefsKeyStore>();
    storage::PrefsStore &prefs = options.prefs ? *options.prefs : storage::PrefsStore::instance();
    cache = std::make_unique<crypto::E2eeMessageCache>(prefs, *keyStore);
}

void E2eeHooks::State::close()
{
    // Cleared before the queue is closed and the waiters are woken, so a job that resumes finds no
    // core and gives up.
    core = nullptr;
    options.onTextsOpenable = nullptr;
    identityChanged = nullptr;
    pushTimer.cancel();
    refetchTimer.cancel();
    // Jobs that never started end with an error; the one running stops at its next step, and one in
    // the restore wait leaves it now.
    queue->close();
    wakeRestoreWaiters();
}

void E2eeHooks::State::wakeRestoreWaiters()
{
    // The list is taken out first, because a woken awaitRestore() erases its own entry from
    // restoreWaiters, which must not be the list walked here. A waiter whose timer fired first is
    // already finished and is not finished twice.
    for (RestoreWaiter &waiter : std::exchange(restoreWaiters, {})) {
        waiter.timer.cancel();
        if (!waiter.wake->future().isFinished())
            waiter.wake->finish();
    }
}

E2eeService &E2eeHooks::State::e2ee()
{
    // Built on first use rather than in the constructor, where weak_from_this() would still be
    // empty. The callbacks hold the state weakly: the state owns the service, so a strong pointer
    // in them would form a cycle and neither would be freed.
    if (!service) {
        // A store of its own, since the key manager takes ownership; the cache goes on using
        // keyStore.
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
                // The hook is looked up at call time, so setIdentityChangedHook() works before or
                // after the service is built.
                if (const auto state = weak.lock(); state && state->identityChanged)
                    state->identityChanged(userId);
            });
    }
    return *service;
}

void E2eeHooks::State::textsOpenable()
{
    if (core && options.onTextsOpenable)
        options.onTextsOpenable();
}

void E2eeHooks::State::needsRepaint()
{
    // Before the set-up run ends a reload would only show placeholders again, so the wish is noted
    // and publishKeys() fires it once, however many texts asked.
    if (restored)
        textsOpenable();
    else
        repaintPending = true;
}

void E2eeHooks::State::rememberUndecryptable(const QString &messageId)
{
    // A failure before the set-up run ends is not final, as the restore may still bring what is
    // needed. Recording it would make openPage() skip the message without trying.
    if (messageId.isEmpty() || !restored || myUserId().isEmpty())
        return;
    if (undecryptable.size() > kUndecryptableLimit)
        undecryptable.clear();
    undecryptable.insert(messageId);
}

void E2eeHooks::State::rememberReceived(const model::Message &received, const model::Message &shown)
{
    // The placeholder is left out, or chat previews that show it would count as opened text.
    const auto keepText = [this](const QString &text) {
        if (text.isEmpty() || text == placeholder())
            return;
        if (openedTextHashes.size() >= kReceivedFormLimit)
            openedTextHashes.clear();
        openedTextHashes.insert(qHash(text));
    };
    keepText(shown.text.value_or(QString()));
    if (shown.reply)
        keepText(shown.reply->text);
    if (shown.poll)
        keepText(shown.poll->question);
    const QString id = received.id.value_or(QString());
    if (id.isEmpty())
        return;
    openedIds.insert(id);
    // Replacing a known id does not grow the table, so only a new id can trigger the clearing.
    // openedIds is kept, which is how snapshotForm() knows that a message was opened here although
    // its encrypted form is gone.
    if (receivedForms.size() >= kReceivedFormLimit && !receivedForms.contains(id))
        receivedForms.clear();
    receivedForms.insert(id, {received, qHash(shown.text.value_or(QString()))});
}

void E2eeHooks::State::scheduleVaultPush()
{
    if (!core)
        return;
    // With changes at 0 ms and 3000 ms, the first timer is dropped and a single upload starts at
    // 7000 ms.
    pushTimer.cancel(); // the upload follows the last change
    const std::weak_ptr<State> weak = weak_from_this();
    pushTimer = clock->after(kPushDelayMs, &context, [weak] {
        if (const auto state = weak.lock())
            launch(state->pushHistoryDelta(), QStringLiteral("pushHistoryDelta"));
    });
}

void E2eeHooks::State::scheduleVaultRefetch()
{
    if (!core || refetchTimer.active())
        return;
    // The gap is measured from when a refetch was scheduled, not from when it ran. After one
    // scheduled at 0 ms, a request at 5000 ms is dropped, not postponed, and one at 12000 ms is
    // accepted.
    const qint64 now = clock->nowMs();
    if (lastRefetchMs && now - *lastRefetchMs < kRefetchMinGapMs)
        return;
    lastRefetchMs = now;
    const std::weak_ptr<State> weak = weak_from_this();
    refetchTimer = clock->after(kRefetchDelayMs, &context, [weak] {
        if (const auto state = weak.lock())
            launch(state->refetchVault(), QStringLiteral("refetchVault"));
    });
}

// ---- E2eeHooks ----

E2eeHooks::E2eeHooks(ServiceCore &core)
    : E2eeHooks(core, Options{})
{ }

E2eeHooks::E2eeHooks(ServiceCore &core, Options options)
    : m_state(std::make_shared<State>(core, std::move(options)))
{ }

E2eeHooks::~E2eeHooks()
{
    // Queued jobs may still hold the state, so destroying the hooks has to stop the work
    // explicitly.
    m_state->close();
}

bool E2eeHooks::wantsToOpen(const wire::Envelope &envelope) const
{
    // The service is only checked for, never created here: until something calls e2ee(), envelopes
    // are not claimed.
    return m_state->service && m_state->core && carriesEncryptedText(envelope);
}

QCoro::Task<wire::Envelope> E2eeHooks::open(wire::Envelope envelope)
{
    // A local copy keeps the state alive if the hooks are destroyed during the wait. The envelope
    // is shared for the same reason, as the job writes its result into it.
    const auto state = m_state;
    auto opened = std::make_shared<wire::Envelope>(std::move(envelope));
    // Named first: g++ 12 mishandles a closure temporary that lives across a suspension.
    E2eeOpenQueue::Job job = [state, opened] { return state->openLive(opened); };
    co_await state->queue->run(std::move(job));
    co_return wire::Envelope(*opened);
}

QCoro::Task<void> E2eeHooks::decryptList(std::vector<model::Message> *messages)
{
    return m_state->decryptList(messages);
}

QCoro::Task<void> E2eeHooks::openFromCache(std::vector<model::Message> *messages)
{
    return m_state->openFromCache(messages);
}

model::Message E2eeHooks::snapshotForm(const model::Message &message) const
{
    const QString id = message.id.value_or(QString());
    // Messages never opened on this device hold nothing to take back.
    if (id.isEmpty() || !m_state->openedIds.contains(id))
        return message;
    model::Message out = message;
    const auto received = m_state->receivedForms.constFind(id);
    if (received == m_state->receivedForms.cend()) {
        // The encrypted form is gone: nothing opened may stay.
        out.text = placeholder();
        if (out.reply)
            out.reply->text = placeholder();
        if (out.poll) {
            out.poll->question = placeholder();
            for (auto &option : out.poll->options)
                option.text.clear();
        }
        out.forwarded.reset();
        return out;
    }
    const model::Message &form = received->received;
    // The hash tells whether the text is still the one opened from ciphertext. If a plain edit
    // changed it since, the new text stays, while the quote and forward details still go back to
    // their received form.
    if (qHash(out.text.value_or(QString())) == received->shownText)
        out.text = form.text;
    out.reply = form.reply;
    out.forwarded = form.forwarded;
    if (out.poll && form.poll) {
        out.poll->question = form.poll->question;
        // Options are matched by id, so their order may differ. One the received form does not
        // have ends up with an empty text.
        QHash<QString, QString> byId;
        for (const auto &option : form.poll->options)
            byId.insert(option.id, option.text);
        for (auto &option : out.poll->options)
            option.text = byId.value(option.id);
    }
    return out;
}

model::Chat E2eeHooks::snapshotForm(const model::Chat &chat) const
{
    const auto opened = [this](QString text) {
        // For "Ты: hi" the hash of "hi" is tried first, then that of the whole line, since a
        // message may itself begin with these characters.
        const QString mine = QStringLiteral("Ты: ");
        if (text.startsWith(mine) && m_state->openedTextHashes.contains(qHash(text.mid(mine.size()))))
            return true;
        return m_state->openedTextHashes.contains(qHash(text));
    };
    model::Chat out = chat;
    if (!out.prev.isEmpty() && opened(out.prev))
        out.prev = placeholder();
    if (out.pinned && !out.pinned->text.isEmpty() && opened(out.pinned->text))
        out.pinned->text = placeholder();
    return out;
}

crypto::E2eeService &E2eeHooks::e2ee()
{
    return m_state->e2ee();
}

crypto::E2eeMessageCache &E2eeHooks::messageCache()
{
    return *m_state->cache;
}

QCoro::Task<bool> E2eeHooks::e2eeActiveFor(QString)
{
    co_return false;
}

void E2eeHooks::setE2eeAccountKey(QString password, QString userId)
{
    // The key is bound to a user, so it is not derived without both values.
    if (password.isEmpty() || userId.isEmpty())
        return;
    m_state->deriveVaultKey(std::move(password), std::move(userId));
}

void E2eeHooks::forgetAccountKey()
{
    m_state->vaultKey.reset();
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

std::optional<QString> E2eeHooks::peerOf(const QString &chatId, const QString &myUserId)
{
    const QLatin1String prefix("dm_");
    if (myUserId.isEmpty() || !chatId.startsWith(prefix))
        return std::nullopt;
    // For "dm_a_b" the rest is "a_b": user "a" matches the start and gets "b", user "b" matches
    // the end and gets "a". Matching the whole own id, not splitting at the first underscore, lets
    // ids contain underscores.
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
    // Old ciphertext has no inner payload to decode, so the quote, poll and forward details stay
    // untouched.
    if (isOldCiphertext(opened)) {
        message.set_text(placeholder().toStdString());
        return;
    }
    const crypto::E2eeInner inner = crypto::E2eeInner::decode(opened);
    if (inner.text.isEmpty())
        message.clear_text();
    else
        message.set_text(inner.text.toStdString());
    // A missing reply is created here, whereas poll texts are only filled into a poll the message
    // already has. Options the payload does not name keep their text.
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
    // Without a name no forward block is created, so the message is not shown as forwarded from
    // nobody.
    if (inner.forwardName && !inner.forwardName->isEmpty()) {
        wire::ForwardInfo *forwarded = message.mutable_forwarded();
        forwarded->set_from_name(inner.forwardName->toStdString());
        forwarded->set_from_id(inner.forwardId.value_or(QString()).toStdString());
    }
}

} // namespace services
