#include "state/composer/ComposerState.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/chatlist/ChatListState.h"
#include "state/composer/OutgoingEcho.h"
#include "state/composer/SharedDrafts.h"
#include "state/stores/ChatStore.h"
#include "state/stores/MessagePreview.h"
#include "state/stores/MessageStore.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

namespace state {

Q_LOGGING_CATEGORY(lcComposer, "app.state.composer")

namespace {

// The service answered the send and did not store it; a send that did not reach it is not refused.
bool refusedByService(const services::Result<model::Message> &result)
{
    return result.ok() || (!result.unreached() && result.status != services::Status::Offline);
}

// The chat's row reads its newest loaded message again: a chat list taken from the service while texts were
// still on their way carries an older preview.
void followNewest(MessageStore &msgs, ChatListState &chatList, const QString &chatId)
{
    if (const MessageList *list = msgs.list(chatId); list && !list->empty())
        chatList.recomputePreview(chatId);
}

} // namespace

ComposerState::ComposerState(
    StateContext &ctx, ChatStore &chats, MessageStore &msgs, ChatListState &chatList, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_msgs(msgs)
    , m_chatList(chatList)
    , m_outbox(ctx)
{
    connect(&m_chatList, &ChatListState::chatsMerged, this, &ComposerState::seedDraftsFromChats);
    connect(&m_chatList, &ChatListState::chatsMerged, this, [this](bool firstLoad) {
        if (firstLoad)
            resendEarlier();
        // The service's list names the newest message it stored; a text refused or still on its way is newer,
        // and stays the row's line as the chat shows it last, whatever refused it and however long ago.
        QSet<QString> unsent;
        for (const FailedText &f : m_failed)
            unsent.insert(f.chatId);
        for (const PendingSend &p : m_pending)
            unsent.insert(p.chatId);
        for (const QString &chatId : std::as_const(unsent)) {
            const MessageList *list = m_msgs.list(chatId);
            if (list && !list->empty() && (!list->back()->id || list->back()->id->isEmpty()))
                m_chatList.recomputePreview(chatId);
        }
    });
    // Sends that could not reach the service go again once the stream is back.
    connect(&ctx, &StateContext::onlineChanged, this, [this] {
        if (m_ctx.online())
            resumeParked();
    });
    m_drafts.setListener([this](const QString &chatId) {
        shareOut(chatId);
        emit draftLineChanged(chatId);
    });
    m_shared = ctx.sharedDrafts();
    if (m_shared) {
        m_writer = m_shared->join();
        connect(m_shared, &SharedDrafts::changed, this, &ComposerState::takeShared);
        connect(&m_chatList, &ChatListState::accountChosen, this, &ComposerState::adoptShared);
        connect(&m_chats, &ChatStore::activeChanged, this, [this] {
            if (m_shared)
                m_shared->setOpen(sharedAccount(), m_writer, m_chats.active());
        });
    }
}

ComposerState::~ComposerState()
{
    // Waiting sends end here, touching nothing: the outbox keeps their texts.
    ++m_generation;
    resumeParked();
    if (m_shared)
        m_shared->leave(m_writer);
}

QString ComposerState::sharedAccount() const
{
    return m_ctx.myUserId();
}

void ComposerState::shareOut(const QString &chatId)
{
    if (!m_shared || m_takingShared)
        return;
    const QString account = sharedAccount();
    if (account.isEmpty())
        return;
    m_sharedAccountSeen = account;
    m_shared->write(account, chatId, m_drafts.value(chatId), m_writer);
}

void ComposerState::takeShared(const QString &account, const QString &chatId, quint64 writer)
{
    if (!m_shared || writer == m_writer || account.isEmpty() || account != sharedAccount())
        return;
    const QString text = m_shared->text(account, chatId);
    m_takingShared = true;
    if (text.isEmpty())
        m_drafts.remove(chatId);
    else
        m_drafts.insert(chatId, text);
    m_takingShared = false;
    // The newer text is the writer's to send; this window's older one must not follow it to the service.
    if (m_pendingDraft && m_pendingDraftChat == chatId) {
        m_draftSyncTimer.cancel();
        m_pendingDraft.reset();
    }
    if (chatId == m_chats.active() && !m_editing && m_draftText != text) {
        setDraftText(text);
        emit composerChanged();
    }
}

void ComposerState::adoptShared()
{
    const QString account = sharedAccount();
    if (!m_shared || account.isEmpty())
        return;
    m_sharedAccountSeen = account;
    m_shared->setOpen(account, m_writer, m_chats.active());
    const QHash<QString, QString> drafts = m_shared->drafts(account);
    m_takingShared = true;
    for (auto it = drafts.cbegin(); it != drafts.cend(); ++it)
        m_drafts.insert(it.key(), it.value());
    m_takingShared = false;
}

bool ComposerState::keepsLocalDraft(const QString &chatId, const QString &text) const
{
    if (!m_shared)
        return false;
    const QString account = sharedAccount();
    const qint64 now = m_ctx.nowMs();
    if (m_shared->isOlderOwnEcho(account, chatId, text, now))
        return true;
    const bool open = chatId == m_chats.active() || m_shared->openElsewhere(account, chatId, m_writer);
    return open && m_shared->recentlyTyped(account, chatId, now, kTypingGuardMs);
}

void ComposerState::pushDraft(const QString &chatId, const QString &text)
{
    ChatBackend *backend = m_ctx.backend();
    if (!backend)
        return;
    if (m_shared)
        m_shared->pushed(sharedAccount(), chatId, text, m_ctx.nowMs());
    m_ctx.bg(QStringLiteral("setDraft"), backend->setDraft(chatId, text));
}

QString ComposerState::draftPreviewOf(const QString &chatId) const
{
    if (chatId.isEmpty())
        return {};
    return chatId == m_chats.active() ? m_draftTrimmed : m_drafts.value(chatId).trimmed();
}

void ComposerState::setDraftText(const QString &text)
{
    if (m_draftText != text) {
        m_draftText = text;
        emit draftTextChanged();
    }
    const QString trimmed = text.trimmed();
    if (m_draftTrimmed != trimmed) {
        m_draftTrimmed = trimmed;
        emit draftTrimmedChanged();
        if (!m_chats.active().isEmpty())
            emit draftLineChanged(m_chats.active());
    }
}

void ComposerState::setEditing(std::optional<Editing> editing)
{
    const bool was = m_editing.has_value();
    m_editing = std::move(editing);
    if (was != m_editing.has_value())
        emit editingChanged();
}

void ComposerState::send()
{
    const QString chatId = m_chats.active();
    if (m_ctx.writeUntilMs() > m_ctx.nowMs()) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Писать пока нельзя")));
        return;
    }
    const QString text = m_draftText.trimmed();
    if (m_sendHook && m_sendHook->takeSend(text))
        return;
    if (m_editing && m_editing->chatId == chatId) {
        applyEdit(text);
        return;
    }
    if (text.isEmpty() || chatId.isEmpty())
        return;
    if (m_postGuard && m_postGuard())
        return; // refused with its toast; the text stays
    const std::optional<model::ReplyQuote> quote = effectiveSendReply();
    // On disk before anything else: from here on the text is in no field, only in the outbox until acknowledged.
    const QString clientId = Outbox::newClientId();
    m_outbox.add({clientId, chatId, text, quote, m_openThreadRootId});
    promoteDraftChat();
    m_chatList.unhideIfNeeded(chatId);

    auto echo = std::make_shared<model::Message>();
    echo->out = true;
    echo->text = text;
    echo->time = m_ctx.nowTime();
    echo->date = m_ctx.nowDate();
    echo->timeUnix = m_ctx.nowUnix();
    echo->reply = quote;
    echo->setThreadRootId(m_openThreadRootId);
    m_msgs.append(chatId, echo);
    if (auto *sounds = m_ctx.sounds())
        sounds->send();
    m_ctx.bumpMsgs();

    m_pending.push_back({chatId, echo, text, m_ctx.nowMs()});
    recordSent(chatId, text);

    setDraftText(QString());
    m_drafts.remove(chatId);
    flushDraftSync(chatId, QString());
    setReplyTo(std::nullopt);
    m_chatList.bumpPreview(chatId, msgPreview(*echo));
    emit composerChanged();
    // Started last: an answer that comes at once finds the composer already cleared.
    queueText(chatId, {text, quote, m_openThreadRootId, echo, clientId});
    if (const model::Chat *chat = m_chats.find(chatId); chat && chat->bot)
        emit sentToBot(chatId, text);
}

void ComposerState::recordSent(const QString &chatId, const QString &text)
{
    const qint64 now = m_ctx.nowMs();
    m_lastSentText = text;
    m_lastSentAt = now;
    m_lastInputAt = now;
    m_sentEchoes.insert(chatId, {text, now});
}

void ComposerState::sendOwnText(const QString &chatId, const QString &text)
{
    if (chatId.isEmpty() || text.trimmed().isEmpty())
        return;
    auto echo = std::make_shared<model::Message>();
    echo->out = true;
    echo->text = text;
    echo->time = m_ctx.nowTime();
    echo->date = m_ctx.nowDate();
    echo->timeUnix = m_ctx.nowUnix();
    const QString clientId = Outbox::newClientId();
    m_outbox.add({clientId, chatId, text, std::nullopt, QString()});
    m_msgs.append(chatId, echo);
    m_ctx.bumpMsgs();
    m_pending.push_back({chatId, echo, text, m_ctx.nowMs()});
    emit composerChanged();
    queueText(chatId, {text, std::nullopt, QString(), echo, clientId});
}

void ComposerState::resendEarlier()
{
    for (OutboxEntry &entry : m_outbox.takeEarlier()) {
        auto echo = std::make_shared<model::Message>();
        echo->out = true;
        echo->text = entry.text;
        echo->time = m_ctx.nowTime();
        echo->date = m_ctx.nowDate();
        echo->timeUnix = m_ctx.nowUnix();
        echo->reply = entry.reply;
        echo->setThreadRootId(entry.threadRootId);
        // Shown where the chat's messages are in memory; elsewhere the stored copy comes with the history or the
        // stream, and is nobody's echo.
        if (m_msgs.list(entry.chatId)) {
            m_msgs.append(entry.chatId, echo);
            m_ctx.bumpMsgs();
            m_pending.push_back({entry.chatId, echo, entry.text, m_ctx.nowMs()});
        }
        queueText(entry.chatId, {entry.text, entry.reply, entry.threadRootId, echo, entry.clientId});
    }
}

// A send that did not reach the service waits here until the stream is back, or kOfflineRetryMs at most.
struct ComposerState::Park
{
    ComposerState &composer;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        composer.m_parked.push_back(handle);
        if (!composer.m_parkTimer.active())
            composer.m_parkTimer
                = composer.m_ctx.clock().after(kOfflineRetryMs, &composer, [c = &composer] { c->resumeParked(); });
    }
    void await_resume() const noexcept { }
};

void ComposerState::resumeParked()
{
    m_parkTimer.cancel();
    const std::vector<std::coroutine_handle<>> parked = std::exchange(m_parked, {});
    for (const std::coroutine_handle<> handle : parked)
        handle.resume();
}

void ComposerState::queueText(const QString &chatId, QueuedText text)
{
    std::deque<QueuedText> &line = m_lines[chatId];
    line.push_back(std::move(text));
    if (line.size() == 1)
        detach(drainLine(chatId));
}

// One chat's texts reach the service in the order they were sent: the next goes once the one before it is
// answered (stored or refused), so an outage never lets a later text overtake the ones waiting.
QCoro::Task<> ComposerState::drainLine(QString chatId)
{
    QPointer self(this);
    const quint64 generation = m_generation;
    for (;;) {
        const auto it = m_lines.constFind(chatId);
        if (it == m_lines.cend() || it->empty())
            co_return;
        const QueuedText next = it->front();
        co_await backgroundSend(chatId, next.text, next.quote, next.threadRootId, next.echo, next.clientId);
        if (!self || generation != m_generation)
            co_return;
        const auto done = m_lines.find(chatId);
        if (done == m_lines.end())
            co_return;
        done->pop_front();
        if (done->empty()) {
            m_lines.erase(done);
            co_return;
        }
    }
}

QCoro::Task<> ComposerState::backgroundSend(QString chatId, QString text, std::optional<model::ReplyQuote> quote,
    QString threadRootId, MessagePtr echo, QString clientId)
{
    QPointer self(this);
    const quint64 generation = m_generation;
    co_await m_outbox.settle();
    if (!self || generation != m_generation)
        co_return;
    std::optional<model::Message> stored;
    std::optional<services::Result<model::Message>> refused;
    // Until the service has it or says no: a send that does not reach it waits in the outbox and goes again,
    // under the same client id, once the stream is back.
    for (int attempt = 0;; ++attempt) {
        ChatBackend *backend = m_ctx.backend();
        if (!backend) {
            refused = services::Result<model::Message>::failure(services::Status::Offline, QString());
            break;
        }
        if (attempt > 1) {
            // The first repeat goes at once; later ones wait for the stream to be back.
            Park park{*this};
            co_await park;
            if (!self || generation != m_generation)
                co_return;
            if (echo->id && !echo->id->isEmpty())
                break; // the stream copy confirmed it meanwhile
        }
        auto result = co_await backend->sendText(chatId, text, quote, threadRootId, clientId);
        if (!self || generation != m_generation)
            co_return;
        if (result.isClosed())
            co_return; // the session went: the outbox keeps the text for the next one
        if (result.ok() && result.value->id && !result.value->id->isEmpty()) {
            stored = std::move(*result.value);
            break;
        }
        if (echo->id && !echo->id->isEmpty())
            break; // the stream copy already confirmed it
        if (refusedByService(result)) {
            refused = std::move(result);
            break;
        }
    }
    std::optional<model::Message> adopted;
    for (const auto &p : m_pending)
        if (p.echo == echo)
            adopted = p.adopted;
    dropPending(echo);
    m_outbox.remove(clientId);
    m_chats.model()->refreshMarks(chatId);
    if (stored) {
        const bool otherCopy = adopted && adopted->id != stored->id;
        if (otherCopy && m_msgs.containsId(chatId, *stored->id)) {
            // The send's own copy is shown already, and the echo stands for the adopted one: both are there.
            emit composerChanged();
            co_return;
        }
        if (!otherCopy && echo->id != stored->id && m_msgs.containsId(chatId, *stored->id)) {
            // A repeat of a send the service already had, shown with a history page meanwhile: that copy lands
            // wherever the page put it (after the texts still waiting), the echo stands where it was typed; the
            // copy goes and the echo takes its id.
            if (const MessagePtr copy = m_msgs.findById(chatId, *stored->id); copy && copy != echo)
                m_msgs.removeRecord(chatId, copy.get());
        }
        echo->id = stored->id;
        if (stored->seq > 0)
            echo->seq = stored->seq;
        if (stored->timeUnix > 0)
            echo->timeUnix = stored->timeUnix;
        m_msgs.refresh(chatId, echo.get());
        if (otherCopy) {
            // The copy taken by its text was not this send's: it comes back as a message of its own.
            releaseAdopted(chatId, *adopted);
        }
        m_ctx.bumpMsgs();
        followNewest(m_msgs, m_chatList, chatId);
        m_chats.model()->refreshMarks(chatId);
        emit composerChanged();
        co_return;
    }
    if (echo->id && !echo->id->isEmpty()) {
        m_msgs.refresh(chatId, echo.get());
        m_ctx.bumpMsgs();
        followNewest(m_msgs, m_chatList, chatId);
        m_chats.model()->refreshMarks(chatId);
        emit composerChanged();
        co_return;
    }
    // Refused: the bubble stays, marked failed with the service's reason, to be sent again or deleted.
    echo->setUploadStatus(QStringLiteral("failed"));
    echo->setUploadError(refused ? sendRefusalText(*refused) : QString());
    m_failed.push_back({clientId, chatId, text, quote, threadRootId, echo});
    m_msgs.refresh(chatId, echo.get());
    m_ctx.showToast(l10n::tr(QStringLiteral("Невозможно отправить сообщение")));
    m_ctx.bumpMsgs();
    m_chats.model()->refreshMarks(chatId);
    emit composerChanged();
}

void ComposerState::retryText(const MessagePtr &shown)
{
    // Held here: the caller's pointer may be a slot of the chat's list, which the move below rewrites.
    const MessagePtr echo = shown;
    const auto it = std::find_if(m_failed.begin(), m_failed.end(), [&](const FailedText &f) { return f.echo == echo; });
    if (it == m_failed.end() || echo->uploadStatus() != QLatin1String("failed"))
        return;
    const FailedText failed = *it;
    const QString chatId = failed.chatId;
    m_failed.erase(it);
    echo->setUploadStatus(QStringLiteral("done"));
    echo->setUploadError(QString());
    m_outbox.add({failed.clientId, chatId, failed.text, failed.reply, failed.threadRootId});
    m_pending.push_back({chatId, echo, failed.text, m_ctx.nowMs()});
    // Sent again now, it goes after what was sent since, on the service and so here: the row's preview and
    // marks follow it from this moment.
    echo->timeUnix = m_ctx.nowUnix();
    echo->time = m_ctx.nowTime();
    echo->date = m_ctx.nowDate();
    const MessageList *list = m_msgs.list(chatId);
    if (list && !list->empty() && list->back() != echo && m_msgs.removeRecord(chatId, echo.get()))
        m_msgs.append(chatId, echo);
    else
        m_msgs.refresh(chatId, echo.get());
    m_ctx.bumpMsgs();
    m_chatList.bumpPreview(chatId, msgPreview(*echo));
    m_chats.model()->refreshMarks(chatId);
    queueText(chatId, {failed.text, failed.reply, failed.threadRootId, echo, failed.clientId});
}

bool ComposerState::holdsFailedText(const MessagePtr &echo) const
{
    return echo && echo->uploadStatus() == QLatin1String("failed")
        && std::any_of(m_failed.begin(), m_failed.end(), [&](const FailedText &f) { return f.echo == echo; });
}

void ComposerState::releaseAdopted(const QString &chatId, const model::Message &copy)
{
    if (!copy.id || copy.id->isEmpty() || m_msgs.containsId(chatId, *copy.id))
        return;
    const MessageList *list = m_msgs.list(chatId);
    MessageList next = list ? *list : MessageList();
    next.push_back(std::make_shared<model::Message>(copy));
    sortMessages(next);
    m_msgs.setList(chatId, std::move(next));
}

void ComposerState::dropPending(const MessagePtr &echo)
{
    m_pending.erase(
        std::remove_if(m_pending.begin(), m_pending.end(), [&](const PendingSend &p) { return p.echo == echo; }),
        m_pending.end());
}

void ComposerState::expectMediaCopy(const QString &chatId, const MessagePtr &echo, QStringList fileUrls)
{
    if (fileUrls.isEmpty() || fileUrls.contains(QString()))
        return;
    m_pendingMedia.push_back({chatId, echo, std::move(fileUrls)});
}

void ComposerState::forgetMediaCopy(const MessagePtr &echo)
{
    std::erase_if(m_pendingMedia, [&](const PendingMedia &p) { return p.echo == echo; });
}

bool ComposerState::adoptEcho(const QString &chatId, const model::Message &copy)
{
    if (!copy.id || copy.id->isEmpty())
        return false;
    // Listed already (a history page reloaded while the answer was out): an echo taking its id would show it
    // twice. The echo stays as it is, and the answer, carrying that id, takes it out.
    if (m_msgs.containsId(chatId, *copy.id))
        return false;
    if (!copy.media.isEmpty()) {
        QStringList urls;
        for (const auto &file : copy.media)
            urls.push_back(file.url.value_or(QString()));
        for (auto &p : m_pendingMedia) {
            if (p.chatId != chatId || p.fileUrls != urls || (p.echo->id && !p.echo->id->isEmpty()))
                continue;
            p.echo->id = copy.id;
            if (copy.seq > 0)
                p.echo->seq = copy.seq;
            if (copy.timeUnix > 0)
                p.echo->timeUnix = copy.timeUnix;
            m_msgs.refresh(chatId, p.echo.get());
            m_ctx.bumpMsgs();
            return true;
        }
    }
    const QString text = copy.text.value_or(QString()).trimmed();
    const qint64 now = m_ctx.nowMs();
    for (auto &p : m_pending) {
        if (p.chatId != chatId || p.text != text || (p.echo->id && !p.echo->id->isEmpty())
            || now - p.atMs > kEchoMatchMs)
            continue;
        // Taken by its text for now: the send's answer tells whether it was this send's copy.
        p.adopted = copy;
        p.echo->id = copy.id;
        if (copy.seq > 0)
            p.echo->seq = copy.seq;
        if (copy.timeUnix > 0)
            p.echo->timeUnix = copy.timeUnix;
        m_msgs.refresh(chatId, p.echo.get());
        m_ctx.bumpMsgs();
        m_chats.model()->refreshMarks(chatId);
        return true;
    }
    return false;
}

void ComposerState::applyEdit(const QString &text)
{
    if (text.isEmpty())
        return;
    const QString chatId = m_editing->chatId;
    MessagePtr target
        = holdsFailedText(m_editing->message) ? m_editing->message : m_msgs.findById(chatId, m_editing->messageId);
    if (!target) {
        const MessageList *list = m_msgs.list(chatId);
        if (list && m_editing->index >= 0 && m_editing->index < int(list->size()))
            target = (*list)[size_t(m_editing->index)];
    }
    if (const auto failed = std::find_if(
            m_failed.begin(), m_failed.end(), [&](const FailedText &f) { return target && f.echo == target; });
        failed != m_failed.end() && target->uploadStatus() == QLatin1String("failed")) {
        // A refused text edited before it goes again: the retry sends the text as edited, as a message never
        // sent before, so there is nothing to edit on the service.
        failed->text = text;
        target->text = text;
        setEditing(std::nullopt);
        setDraftText(QString());
        retryText(target);
        emit composerChanged();
        return;
    }
    if (target && text != target->text.value_or(QString()).trimmed()) {
        target->text = text;
        target->edited = true;
        m_msgs.refresh(chatId, target.get());
        m_ctx.bumpMsgs();
        if (target->id && !target->id->isEmpty()) {
            if (auto *backend = m_ctx.backend())
                m_ctx.bg(QStringLiteral("editMessage"), backend->editMessage(chatId, *target->id, text));
        }
    }
    setEditing(std::nullopt);
    setDraftText(QString());
    emit composerChanged();
}

void ComposerState::setDraft(const QString &text)
{
    const bool wasEmpty = m_draftText.isEmpty();
    const bool wasBlank = m_draftText.trimmed().isEmpty();
    setDraftText(text);
    m_lastInputAt = m_ctx.nowMs();
    if (!text.isEmpty())
        notifyTyping();
    const QString chatId = m_chats.active();
    const bool blank = text.trimmed().isEmpty();
    if (!m_editing) {
        if (m_shared)
            m_shared->markTyped(sharedAccount(), chatId, m_lastInputAt);
        scheduleDraftSync(chatId, blank ? QString() : text);
        if (blank)
            m_drafts.remove(chatId);
        else
            m_drafts.insert(chatId, text);
    }
    if (wasBlank && !blank && !m_editing)
        m_chatList.moveChatToFront(chatId);
    if (wasEmpty != text.isEmpty() || wasBlank != blank)
        emit composerChanged();
}

void ComposerState::scheduleDraftSync(const QString &chatId, const QString &text)
{
    if (chatId.isEmpty() || m_chats.isDraftChat(chatId))
        return;
    m_pendingDraft = text;
    m_pendingDraftChat = chatId;
    m_draftSyncTimer.cancel();
    m_draftSyncTimer = m_ctx.clock().after(kDraftSyncMs, this, [this, chatId] {
        const std::optional<QString> pending = std::exchange(m_pendingDraft, std::nullopt);
        if (pending)
            pushDraft(chatId, *pending);
    });
}

void ComposerState::flushDraftSync(const QString &chatId, const QString &text)
{
    m_draftSyncTimer.cancel();
    m_pendingDraft.reset();
    if (chatId.isEmpty() || m_chats.isDraftChat(chatId))
        return;
    pushDraft(chatId, text);
}

bool ComposerState::isSentEcho(const QString &chatId, const QString &text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const auto it = m_sentEchoes.constFind(chatId);
    if (it == m_sentEchoes.cend() || it->first.isEmpty())
        return false;
    return m_ctx.nowMs() - it->second < kSentEchoMs && it->first.startsWith(trimmed);
}

std::optional<model::ReplyQuote> ComposerState::replyTo() const
{
    const auto it = m_replyByChat.constFind(m_chats.active());
    if (it == m_replyByChat.cend())
        return std::nullopt;
    return *it;
}

void ComposerState::setReplyTo(std::optional<model::ReplyQuote> quote)
{
    const QString chatId = m_chats.active();
    if (quote)
        m_replyByChat.insert(chatId, *quote);
    else
        m_replyByChat.remove(chatId);
    emit replyChanged();
}

std::optional<model::ReplyQuote> ComposerState::effectiveSendReply() const
{
    if (auto reply = replyTo())
        return reply;
    if (m_openThreadRootId.isEmpty())
        return std::nullopt;
    model::ReplyQuote q;
    if (MessagePtr root = messageById(m_openThreadRootId)) {
        q.name = replyAuthorNameForWire(*root);
        q.text = msgPreview(*root);
        q.msgId = root->id.value_or(m_openThreadRootId);
    } else {
        q.name = m_chats.activeChat().name;
        q.msgId = m_openThreadRootId;
    }
    return q;
}

QString ComposerState::replyAuthorNameForWire(const model::Message &message) const
{
    if (message.out) {
        const QString own = m_ctx.myName().trimmed();
        if (!own.isEmpty())
            return m_ctx.myName();
    }
    if (message.sender && !message.sender->isEmpty())
        return *message.sender;
    if (message.senderId) {
        const auto card = m_chats.userCache().constFind(*message.senderId);
        if (card != m_chats.userCache().cend() && !card->name.isEmpty())
            return card->name;
    }
    return m_chats.activeChat().name;
}

QString ComposerState::msgAuthorName(const model::Message &message) const
{
    if (message.out)
        return QStringLiteral("Вы");
    if (message.sender && !message.sender->isEmpty())
        return *message.sender;
    return m_chats.activeChat().name;
}

MessagePtr ComposerState::messageById(const QString &id) const
{
    const MessageList *list = m_msgs.list(m_chats.active());
    if (id.isEmpty() || !list)
        return {};
    if (id.startsWith(QLatin1String("idx:"))) {
        bool ok = false;
        const int index = id.mid(4).toInt(&ok);
        if (ok && index >= 0 && index < int(list->size()))
            return (*list)[size_t(index)];
    }
    for (const auto &m : *list) {
        if (m->id == id)
            return m;
    }
    return {};
}

void ComposerState::seedDraftsFromChats(bool adoptActive)
{
    const QString active = m_chats.active();
    for (const auto &c : m_chats.chats()) {
        if (c.id == active || c.draft.isEmpty())
            continue;
        const bool direct = !c.group && !c.peerId.isEmpty();
        if (direct && !m_chats.isSaved(c.id))
            continue;
        // Another window's open chat keeps what is typed there; an older own draft never comes back.
        if (m_shared && (m_shared->openElsewhere(sharedAccount(), c.id, m_writer) || keepsLocalDraft(c.id, c.draft)))
            continue;
        if (isSentEcho(c.id, c.draft)) {
            m_drafts.remove(c.id);
            pushDraft(c.id, QString());
        } else {
            m_drafts.insert(c.id, c.draft);
        }
    }
    if (adoptActive && m_draftText.isEmpty() && !m_editing) {
        const QString stored = m_drafts.value(active);
        if (!stored.isEmpty()) {
            setDraftText(stored);
            emit composerChanged();
        }
    }
}

void ComposerState::promoteDraftChat()
{
    const std::optional<model::Chat> draft = m_chats.draftChat();
    if (!draft || draft->id != m_chats.active())
        return;
    m_chats.clearDraftChat();
    if (!m_chatList.find(draft->id)) {
        m_chatList.insertFront(*draft);
        m_ctx.bumpChats();
    }
}

void ComposerState::notifyTyping()
{
    const qint64 now = m_ctx.nowMs();
    if (m_lastTypingAt && now - *m_lastTypingAt < kTypingEveryMs)
        return;
    m_lastTypingAt = now;
    if (auto *backend = m_ctx.backend())
        m_ctx.bg(QStringLiteral("sendTyping"), backend->sendTyping(m_chats.active(), QString()));
}

void ComposerState::startChatAction(const QString &action, const QString &chatId)
{
    if (action.isEmpty())
        return;
    const QString chat = chatId.isEmpty() ? m_chats.active() : chatId;
    m_chatAction = action;
    if (auto *backend = m_ctx.backend())
        m_ctx.bg(QStringLiteral("sendTyping"), backend->sendTyping(chat, action));
    armChatAction(chat);
}

void ComposerState::armChatAction(const QString &chatId)
{
    m_chatActionTimer.cancel();
    m_chatActionTimer = m_ctx.clock().after(kTypingEveryMs, this, [this, chatId] {
        if (m_chatAction.isEmpty())
            return;
        if (auto *backend = m_ctx.backend())
            m_ctx.bg(QStringLiteral("sendTyping"), backend->sendTyping(chatId, m_chatAction));
        armChatAction(chatId);
    });
}

void ComposerState::stopChatAction()
{
    m_chatAction.clear();
    m_chatActionTimer.cancel();
}

void ComposerState::syncOpenedChatRead(const QString &chatId)
{
    m_chatList.modify(chatId, [](model::Chat &c) { c.unread = 0; });
    if (auto *backend = m_ctx.backend()) {
        const MessageList *list = m_msgs.list(chatId);
        m_ctx.bg(QStringLiteral("markRead"), backend->markRead(chatId, list ? qint64(list->size()) : 0, 0));
        m_ctx.bg(QStringLiteral("markUnread"), backend->markUnread(chatId, false));
    }
}

void ComposerState::appendBotMessage(const QString &chatId, model::Message message)
{
    auto m = std::make_shared<model::Message>(std::move(message));
    m_msgs.append(chatId, m);
    m_ctx.bumpMsgs();
    if (chatId != m_chats.active())
        m_chatList.modify(chatId, [](model::Chat &c) { ++c.unread; });
    m_chatList.bumpPreview(chatId, msgPreview(*m), false);
    emit composerChanged();
}

void ComposerState::dispose()
{
    m_draftSyncTimer.cancel();
    m_chatActionTimer.cancel();
    if (m_shared)
        m_shared->leave(m_writer);
}

void ComposerState::clearSession()
{
    ++m_generation;
    m_draftSyncTimer.cancel();
    m_chatActionTimer.cancel();
    m_takingShared = true;
    m_drafts.clear();
    m_takingShared = false;
    if (m_shared && !m_sharedAccountSeen.isEmpty()) {
        // Signing out wipes the account's drafts in every window.
        m_shared->setOpen(m_sharedAccountSeen, m_writer, QString());
        m_shared->clearAccount(std::exchange(m_sharedAccountSeen, QString()));
    }
    m_replyByChat.clear();
    m_pendingDraft.reset();
    m_lastTypingAt.reset();
    m_chatAction.clear();
    m_pending.clear();
    m_lines.clear();
    m_pendingMedia.clear();
    m_failed.clear();
    m_sentEchoes.clear();
    m_outbox.clear();
    resumeParked();
    setEditing(std::nullopt);
    setDraftText(QString());
}

void ComposerState::addPendingFiles(const QList<model::MediaFile> &files, bool asFiles)
{
    if (files.isEmpty())
        return;
    qCInfo(lcComposer).noquote().nospace()
        << "[Composer] pending files: " << files.size() << (asFiles ? " as files" : " as media");
    emit pendingFilesAdded(int(files.size()), asFiles);
    emit filesPending(files, asFiles);
}

} // namespace state
