/*
 * Opens encrypted texts from live envelopes, history pages and snapshots, and replaces those that
 * stay closed with the placeholder. Each path asks the opened-text cache first; live texts and
 * history pages then wait for the key restore and try the service, while snapshot records stop at
 * the cache. A newly opened text is written to the cache and scheduled for the vault, because its
 * ratchet key works only once. Live envelopes and pages reach the service through the same serial
 * queue, which keeps the ratchet steps in order.
 */
#include "services/E2eeHooksState.h"

#include "crypto/E2eeKeyManager.h"
#include "crypto/E2eeMessageCache.h"
#include "crypto/E2eeOpenException.h"
#include "crypto/E2eeService.h"
#include "services/WireMapping.h"

#include <algorithm>
#include <utility>

namespace services {

using crypto::E2eeService;
using namespace e2ee_detail;

// ---- live envelopes ----

QCoro::Task<void> E2eeHooks::State::openLive(std::shared_ptr<wire::Envelope> envelope)
{
    // Holds the state across the suspensions below, since the hooks may be destroyed meanwhile.
    const auto self = shared_from_this();
    if (envelope->has_message() && E2eeService::isEncrypted(qs(envelope->message().text()))) {
        wire::Message *message = envelope->mutable_message();
        // Copied before the text is overwritten: this is the encrypted form that snapshotForm()
        // later puts back.
        const model::Message received = messageFromWire(*message);
        QString sender = qs(message->sender_id());
        // A message the service marks as mine may come without a sender id: I am its sender.
        if (sender.isEmpty() && message->out())
            sender = myUserId();
        const QString opened = co_await decryptText(qs(message->id()), sender, qs(message->text()));
        applyOpenedToProto(*message, opened);
        // A placeholder is not an opened text; recording it would mark the message as opened here.
        if (opened != placeholder())
            rememberReceived(received, messageFromWire(*message));
    }

    if (envelope->type() == "edit" && E2eeService::isEncrypted(qs(envelope->edit_text()))) {
        const QString me = myUserId();
        const QString ciphertext = qs(envelope->edit_text());
        // In chat "dm_a_b" with me as "a", an edit naming "b" or "a" keeps that name, one naming
        // "c" is tried as "b", and one naming nobody is tried as "b" too.
        QString peer = E2eeService::fanoutFromUser(ciphertext).value_or(QString());
        const auto dmPeer = peerOf(qs(envelope->chat_id()), me);
        if (peer.isEmpty())
            peer = dmPeer.value_or(QString());
        else if (dmPeer && peer != *dmPeer && peer != me)
            peer = *dmPeer; // a copy naming a third user is not this chat's to edit: it will not open
        const QString messageId = qs(envelope->message_id());
        QString opened;
        // The cache holds the message's old text under its id, so only a delivery of this very edit may
        // answer from it: its ratchet key is spent and it would not open twice.
        if (!messageId.isEmpty() && openedEdits.value(messageId) == crypto::E2eeMessageCache::blobKey(ciphertext)) {
            co_await syncCacheAccount();
            opened = (co_await cache->get(messageId, QString())).value_or(QString());
        }
        if (opened.isEmpty()) {
            // The empty id keeps decryptText() from answering with the message's older text. The
            // result is then filed under the real id by keepOpenedEdit().
            opened = co_await decryptText(QString(), peer, ciphertext);
            if (opened != placeholder() && !messageId.isEmpty())
                co_await keepOpenedEdit(messageId, ciphertext, opened);
        }
        envelope->set_edit_text(opened.toStdString());
    }
}

QCoro::Task<void> E2eeHooks::State::syncCacheAccount()
{
    // Once the hooks are closed myUserId() is empty; without the core check the cache would be
    // switched to an empty account.
    const QString me = myUserId();
    if (core && cache->account() != me)
        co_await cache->setAccount(me);
}

QCoro::Task<OpenOutcome> E2eeHooks::State::tryOpen(QString peer, QString ciphertext, bool live)
{
    // Starts as Nothing, which is what remains when the service returns no text without throwing.
    // A known open failure is kept apart from other errors, because it may be remembered as final
    // while the others, which are logged, may be passing.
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
        logCurrentFailure(QStringLiteral("openFromPeer"));
        outcome.result = OpenResult::OtherError;
    }
    co_return outcome;
}

QCoro::Task<void> E2eeHooks::State::keepOpened(QString messageId, QString peer, QString text, bool established)
{
    // Callers pass established only for a text that came from the peer; a copy of my own message
    // proves nothing about the peer's side.
    if (established && !peer.isEmpty())
        co_await e2ee().keys().markEncryptionEstablished(peer);
    co_await cache->put(messageId, text);
    scheduleVaultPush();
}

QCoro::Task<void> E2eeHooks::State::keepOpenedEdit(QString messageId, QString ciphertext, QString text)
{
    // The cache is written before the edit is noted in openedEdits, so a match there means the
    // cache already holds the edit's text and not the older one.
    co_await cache->put(messageId, text);
    openedEdits.insert(messageId, crypto::E2eeMessageCache::blobKey(ciphertext));
    if (openedEdits.size() > kUndecryptableLimit)
        openedEdits.clear();
    // The message's encrypted form is now the edit's.
    model::Message form = receivedForms.value(messageId).received;
    // When no form was known for this id, the one above is a default message, so the id has to be
    // set as well as the text.
    form.id = messageId;
    form.text = ciphertext;
    // A bare message is enough here: rememberReceived() needs it only for the hashes of the texts
    // now shown.
    model::Message shown;
    applyOpened(shown, text);
    rememberReceived(form, shown);
    scheduleVaultPush();
}

QCoro::Task<QString> E2eeHooks::State::decryptText(QString messageId, QString peer, QString ciphertext)
{
    const auto self = shared_from_this();
    try {
        // The cache must belong to the current user before it is read, or one account could be
        // answered from another's texts.
        co_await syncCacheAccount();
        // An edit comes with no id here: the id's cached text is the message's older one.
        const auto hit = co_await cache->get(messageId, ciphertext);
        if (hit)
            co_return QString(*hit);

        // Cached texts have already returned, so only a text that needs keys waits. If the wait
        // runs out, or no set-up run was started, the placeholder is shown and a repaint is
        // requested for when a run ends.
        if (!restored) {
            co_await awaitRestore();
            // Closed during the wait: there is nobody left to repaint for.
            if (!core)
                co_return placeholder();
            if (!restored) {
                needsRepaint();
                co_return placeholder();
            }
        }

        const QString me = myUserId();
        // Only the sender the service reports may speak in its name: a message without one is opened
        // only as a fan-out of mine.
        const bool fromPeer = !peer.isEmpty() && peer != me;
        if (fromPeer || E2eeService::isFanout(ciphertext)) {
            const OpenOutcome outcome = co_await tryOpen(peer, ciphertext, true);
            if (outcome.result == OpenResult::Opened) {
                // Stored before the text is returned, since the same ciphertext would not open
                // again.
                co_await keepOpened(messageId, peer, outcome.text, fromPeer);
                co_return QString(outcome.text);
            }
            scheduleVaultRefetch();
            // Only a definite failure is remembered. For an edit the id is empty and nothing is
            // recorded.
            if (outcome.result == OpenResult::OpenFailure)
                rememberUndecryptable(messageId);
            co_return placeholder();
        }
        // Neither from a peer nor a fan-out, so there is no session to try; the vault is the
        // remaining source.
        scheduleVaultRefetch();
    } catch (...) {
        logCurrentFailure(QStringLiteral("decryptText"));
    }
    co_return placeholder();
}

// ---- history pages ----

QCoro::Task<void> E2eeHooks::State::decryptList(std::vector<model::Message> *messages)
{
    const auto self = shared_from_this();
    if (!service || !messages)
        co_return;

    // These point into the caller's vector, so it must not be resized or freed until the task
    // ends.
    std::vector<model::Message *> selected;
    for (model::Message &message : *messages) {
        if (message.text && E2eeService::isEncrypted(*message.text))
            selected.push_back(&message);
    }
    if (selected.empty())
        co_return;

    try {
        co_await syncCacheAccount();
        // The cache pass runs outside the queue, so a fully cached page appears without waiting
        // for other jobs or for the restore.
        std::vector<model::Message *> pending;
        for (model::Message *message : selected) {
            const QString id = message->id.value_or(QString());
            const model::Message received = *message;
            const auto hit = co_await cache->get(id, *message->text);
            if (hit) {
                applyOpened(*message, *hit);
                rememberReceived(received, *message);
            } else {
                pending.push_back(message);
            }
        }
        if (pending.empty())
            co_return;

        // Waiting before joining the queue means that a page held up by the restore does not block
        // the jobs behind it.
        const bool ready = co_await awaitRestore();
        if (!ready) {
            for (model::Message *message : pending)
                message->text = placeholder();
            needsRepaint();
            co_return;
        }

        E2eeOpenQueue::Job job = [self, pending] { return self->openPage(pending); };
        co_await queue->run(std::move(job));
    } catch (...) {
        logCurrentFailure(QStringLiteral("decryptList"));
    }
    // Whatever the queue could not reach is never shown as raw ciphertext.
    for (model::Message *message : selected) {
        if (message->text && E2eeService::isEncrypted(*message->text))
            message->text = placeholder();
    }
}

QCoro::Task<void> E2eeHooks::State::openFromCache(std::vector<model::Message> *messages)
{
    const auto self = shared_from_this();
    if (!messages)
        co_return;
    try {
        co_await syncCacheAccount();
        for (model::Message &message : *messages) {
            // The remaining records are not looked up any more, but the last loop still turns them
            // into placeholders.
            if (!core)
                break;
            if (!message.text || !E2eeService::isEncrypted(*message.text))
                continue;
            const model::Message received = message;
            const auto hit = co_await cache->get(message.id.value_or(QString()), *message.text);
            if (hit) {
                applyOpened(message, *hit);
                rememberReceived(received, message);
            }
        }
    } catch (...) {
        logCurrentFailure(QStringLiteral("openFromCache"));
    }
    // Never shown as raw ciphertext.
    for (model::Message &message : *messages) {
        if (message.text && E2eeService::isEncrypted(*message.text))
            message.text = placeholder();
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
        // Messages not reached stay encrypted here and are covered by the final loop in
        // decryptList().
        if (!core)
            co_return;
        const QString id = message->id.value_or(QString());
        const QString ciphertext = message->text.value_or(QString());
        const model::Message received = *message;
        // Asked again because a job ahead in the queue may have opened the same message since the
        // first look, and its key is then spent.
        const auto hit = co_await cache->get(id, ciphertext);
        if (hit) {
            applyOpened(*message, *hit);
            rememberReceived(received, *message);
            continue;
        }
        const QString me = myUserId();
        // Only the sender the service reports, never the one the envelope names itself; a message the
        // service marks as mine is mine.
        QString peer = message->senderId.value_or(QString());
        if (peer.isEmpty() && message->out)
            peer = me;

        bool failed = false;
        if (!message->out && !peer.isEmpty() && peer != me) {
            // A known failure is not tried again until the list is cleared, which publishKeys()
            // does after each set-up run.
            if (!id.isEmpty() && undecryptable.contains(id)) {
                failed = true;
            } else {
                const OpenOutcome outcome = co_await tryOpen(peer, ciphertext, false);
                if (outcome.result == OpenResult::Opened) {
                    // The message is filled in before the cache write, so if that write throws,
                    // the text just opened still shows.
                    applyOpened(*message, outcome.text);
                    rememberReceived(received, *message);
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
                rememberReceived(received, *message);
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
    // One request per page, however many of its messages failed.
    if (refetch)
        scheduleVaultRefetch();
}

} // namespace services
