/*
 * Recorded notes go from a local file to an echo in the open chat, then through upload and send in
 * a coroutine that ends by merging the stored message into the echo or marking it failed. Playback
 * turns a chat's messages into an ordered list of clips, and the end of one clip searches that
 * list for the next of its sort. Transcription runs as one job per message: a coroutine feeds
 * words into the job's queue while a timer moves them into the message one at a time. Both kinds
 * of coroutine can resume after sign-out or destruction, so after a wait they check the object
 * first, then the generation (uploads) or the job's stopped flag (transcripts), before touching
 * anything else.
 */
#include "state/messages/NotesState.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/chatlist/ChatListState.h"
#include "state/composer/ComposerState.h"
#include "state/composer/OutgoingEcho.h"
#include "state/stores/ChatStore.h"
#include "state/stores/MessagePreview.h"
#include "state/stores/MessageStore.h"
#include "util/ClockSleep.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

namespace state {

namespace {

// Only a local path counts: a voice note that carries nothing but a url gives false and so gets no
// place in the clip queue.
bool hasVoicePath(const model::Message &m)
{
    return m.voice && m.voice->path && !m.voice->path->isEmpty();
}

bool hasCirclePath(const model::Message &m)
{
    return m.circle && m.circle->path && !m.circle->path->isEmpty();
}

// A recording exists only when its file was written: a failed start or stop leaves none or an empty one.
bool recordingWritten(const std::optional<QString> &path)
{
    if (!path || path->isEmpty())
        return false;
    const QFileInfo info(*path);
    return info.isFile() && info.size() > 0;
}

// What the upload coroutines need after posting. The reply is kept here because the composer's own
// quote is already cleared by the time they run.
struct PostedNote
{
    QString chatId;
    MessagePtr echo;
    std::optional<model::ReplyQuote> reply;
};

// Shows a recorded note's echo at the end of the open chat; none when the recording was not written (said so)
// or no chat is open.
std::optional<PostedNote> postNote(StateContext &ctx, ChatStore &chats, MessageStore &msgs, ComposerState &composer,
    const std::optional<QString> &path, const std::function<void(model::Message &)> &fill)
{
    // Checked before anything else changes, so a failed recording leaves the composer's draft and
    // reply as they were. It also guarantees the upload coroutines a non-empty path to
    // dereference.
    if (!recordingWritten(path)) {
        ctx.showToast(l10n::tr(QStringLiteral("Запись не сохранилась, сообщение не отправлено")));
        return std::nullopt;
    }
    composer.promoteDraftChat();
    // Read after the draft promotion, so the note goes to the chat that is active once the
    // promotion is through.
    const QString chatId = chats.active();
    if (chatId.isEmpty())
        return std::nullopt;
    // Must be taken before setReplyTo below clears it; the echo and the sent message then quote
    // the same message.
    const std::optional<model::ReplyQuote> reply = composer.effectiveSendReply();
    MessagePtr echo = makeOutgoingEcho(ctx, reply);
    echo->setUploadStatus(QStringLiteral("uploading"));
    fill(*echo);
    msgs.append(chatId, echo);
    if (auto *sounds = ctx.sounds())
        sounds->send();
    ctx.bumpMsgs();
    composer.setReplyTo(std::nullopt);
    return PostedNote{chatId, echo, reply};
}

} // namespace

NotesState::NotesState(StateContext &ctx, ChatStore &chats, MessageStore &msgs, ChatListState &chatList,
    ComposerState &composer, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_msgs(msgs)
    , m_chatList(chatList)
    , m_composer(composer)
{ }

// Job coroutines, sinks and timers share ownership of their job and can outlive this object. The
// flag makes them leave at their next check instead of calling back into it.
NotesState::~NotesState()
{
    for (auto &[key, job] : m_jobs)
        job->stopped = true;
}

void NotesState::sendVoice(const model::VoiceData &voice)
{
    auto posted = postNote(m_ctx, m_chats, m_msgs, m_composer, voice.path, [&](model::Message &m) { m.voice = voice; });
    if (!posted)
        return;
    m_chatList.bumpPreview(posted->chatId, l10n::tr(QStringLiteral("Голосовое сообщение")));
    // The generation is passed by value as it stands now, so a clearSession during the upload
    // makes the coroutine's copy differ from the member.
    detach(uploadAndSendVoice(posted->chatId, posted->echo, voice, posted->reply, m_generation));
}

void NotesState::sendCircle(const model::CircleVideo &video)
{
    auto posted
        = postNote(m_ctx, m_chats, m_msgs, m_composer, video.path, [&](model::Message &m) { m.circle = video; });
    if (!posted)
        return;
    m_chatList.bumpPreview(posted->chatId, msgPreview(*posted->echo));
    detach(uploadAndSendCircle(posted->chatId, posted->echo, video, posted->reply, m_generation));
}

void NotesState::sendVoiceFile(const QString &path, const QString &dur, const QList<double> &wave)
{
    model::VoiceData voice;
    voice.path = path;
    voice.dur = dur;
    voice.wave = wave;
    sendVoice(voice);
}

void NotesState::sendCircleFile(const QString &path, const QString &dur, const QString &shape)
{
    model::CircleVideo video;
    video.path = path;
    video.dur = dur;
    // An empty shape falls back to "circle", the same default the remembered shape starts with.
    video.shape = shape.isEmpty() ? QStringLiteral("circle") : shape;
    sendCircle(video);
}

QCoro::Task<> NotesState::uploadAndSendVoice(
    QString chatId, MessagePtr echo, model::VoiceData voice, std::optional<model::ReplyQuote> reply, quint64 generation)
{
    // The guard must be tested before any member is read after a co_await, since the object may be
    // gone by then; `self` therefore comes first in the conditions below.
    QPointer self(this);
    NoteBackend *backend = m_backend;
    if (!backend) {
        markFailed(chatId, echo);
        co_return;
    }
    auto uploaded = co_await backend->uploadFile(*voice.path, QStringLiteral("m4a"));
    // After sign-out the upload's result is dropped silently: no failed mark, no toast and no send
    // on behalf of the earlier session.
    if (!self || generation != m_generation)
        co_return;
    if (!uploaded.ok() || !uploaded.value || uploaded.value->isEmpty()) {
        markFailed(chatId, echo);
        co_return;
    }
    // The message for the service is built afresh with the uploaded address and without the local
    // path, which means nothing outside this device.
    model::VoiceData sent;
    sent.dur = voice.dur;
    sent.url = *uploaded.value;
    sent.wave = voice.wave;
    auto stored = co_await backend->sendNote(chatId, reply, sent, std::nullopt);
    if (!self || generation != m_generation)
        co_return;
    // A stored message without an id counts as a failure even when the call succeeded, because
    // nothing could then tie the echo to it.
    if (!stored.ok() || !stored.value || !stored.value->id || stored.value->id->isEmpty()) {
        markFailed(chatId, echo);
        co_return;
    }
    if (stored.value->voice && stored.value->voice->url && !stored.value->voice->url->isEmpty() && echo->voice) {
        // Only the address comes from the service. Length, wave and local path stay the echo's
        // own; the path in particular keeps the note in playableClips, which looks for a path and
        // not a url.
        model::VoiceData adopted;
        adopted.dur = echo->voice->dur;
        adopted.path = echo->voice->path;
        adopted.wave = echo->voice->wave;
        adopted.url = stored.value->voice->url;
        echo->voice = adopted;
    }
    adoptStored(chatId, echo, *stored.value);
}

QCoro::Task<> NotesState::uploadAndSendCircle(QString chatId, MessagePtr echo, model::CircleVideo video,
    std::optional<model::ReplyQuote> reply, quint64 generation)
{
    // Same course as for voice notes: guard, upload, check, send, check, adopt. The path is known
    // to be set because postNote refused the recording otherwise.
    QPointer self(this);
    NoteBackend *backend = m_backend;
    if (!backend) {
        markFailed(chatId, echo);
        co_return;
    }
    auto uploaded = co_await backend->uploadFile(*video.path, QStringLiteral("mp4"));
    if (!self || generation != m_generation)
        co_return;
    if (!uploaded.ok() || !uploaded.value || uploaded.value->isEmpty()) {
        markFailed(chatId, echo);
        co_return;
    }
    model::CircleVideo sent;
    sent.dur = video.dur;
    sent.url = *uploaded.value;
    sent.shape = video.shape;
    // The voice argument stays empty and the circle is filled, the reverse of the voice note's
    // call.
    auto stored = co_await backend->sendNote(chatId, reply, std::nullopt, sent);
    if (!self || generation != m_generation)
        co_return;
    if (!stored.ok() || !stored.value || !stored.value->id || stored.value->id->isEmpty()) {
        markFailed(chatId, echo);
        co_return;
    }
    // The stored address goes on the echo too, as for voice notes: without it the sender's copy could only
    // play from the local file.
    if (stored.value->circle && stored.value->circle->url && !stored.value->circle->url->isEmpty() && echo->circle)
        echo->circle->url = stored.value->circle->url;
    adoptStored(chatId, echo, *stored.value);
}

void NotesState::adoptStored(const QString &chatId, const MessagePtr &echo, const model::Message &stored)
{
    if (!adoptStoredEcho(m_msgs, chatId, echo, stored)) {
        m_ctx.bumpMsgs(); // the stream's copy came first and stands for the note
        return;
    }
    echo->setUploadStatus(QStringLiteral("done"));
    refresh(chatId, echo.get());
}

void NotesState::markFailed(const QString &chatId, const MessagePtr &echo)
{
    // The echo stays so the note is not lost, but it never looks sent.
    echo->setUploadStatus(QStringLiteral("failed"));
    refresh(chatId, echo.get());
    m_ctx.showToast(l10n::tr(QStringLiteral("Невозможно отправить сообщение")));
    emit noteFailed(chatId);
}

void NotesState::refresh(const QString &chatId, const model::Message *message)
{
    m_msgs.refresh(chatId, message);
    m_ctx.bumpMsgs();
}

std::vector<Clip> NotesState::playableClips(const QString &chatId) const
{
    std::vector<Clip> clips;
    const MessageList *list = m_msgs.list(chatId);
    if (!list)
        return clips;
    // One message can yield several clips, its note first and then its audio files in media order.
    // A file clip points into the message's own media list: the clip's shared pointer keeps the
    // message alive, but the pointer holds only as long as that list is not changed.
    for (const MessagePtr &m : *list) {
        if (hasVoicePath(*m))
            clips.push_back({m, nullptr});
        if (hasCirclePath(*m))
            clips.push_back({m, nullptr});
        for (const model::MediaFile &file : m->media)
            if (services::isAudioFile(file) && musicSrc(file))
                clips.push_back({m, &file});
    }
    return clips;
}

// Matches by object address, not by id: both the message and the file must be the very objects
// playback was started from. For a note the file is null on both sides. Returns -1 when the clip
// is no longer in the list.
int NotesState::clipIndex(const std::vector<Clip> &clips, const services::NowPlaying &now)
{
    for (size_t i = 0; i < clips.size(); ++i)
        if (clips[i].message.get() == now.messageOrigin && clips[i].file == now.fileOrigin)
            return int(i);
    return -1;
}

// A clip without a file is taken for a voice note if it has a local voice path, else for a round
// video, so callers must make sure that one of the two is present.
void NotesState::playClip(const QString &chatId, const Clip &clip)
{
    if (!m_player || !clip.message)
        return;
    const QString title = playbackTitleFor(chatId, *clip.message);
    if (clip.file) {
        if (auto src = musicSrc(*clip.file))
            m_player->playMusic(chatId, *clip.message, *clip.file, *src, title);
        return;
    }
    if (hasVoicePath(*clip.message))
        m_player->playVoice(chatId, *clip.message, title);
    else
        m_player->playCircle(chatId, *clip.message, title);
}

// Music continues with the next audio file, a voice note with the next voice note, skipping
// whatever lies between. With clips voice A, track T, voice B, the end of A (index 0) passes over
// T and starts B, while the end of T finds no later file and stops. A round video never continues,
// and a clip no longer found in the list stops too.
void NotesState::onPlaybackCompleted(const services::NowPlaying &now)
{
    if (now.kind != services::PlaybackKind::Circle) {
        const std::vector<Clip> clips = playableClips(now.chatId);
        const int at = clipIndex(clips, now);
        if (at >= 0) {
            const bool music = now.kind == services::PlaybackKind::Music;
            for (size_t i = size_t(at) + 1; i < clips.size(); ++i) {
                const Clip &next = clips[i];
                const bool fits = music ? next.file != nullptr : (!next.file && hasVoicePath(*next.message));
                if (fits) {
                    playClip(now.chatId, next);
                    return;
                }
            }
        }
    }
    if (m_player)
        m_player->stop();
}

// The stored address wins over the local path. Without a backend it is returned as it is, not made
// absolute; with neither address nor path the file is not playable.
std::optional<QString> NotesState::musicSrc(const model::MediaFile &file) const
{
    if (file.url && !file.url->isEmpty())
        return m_backend ? m_backend->absoluteUploadUrl(*file.url) : *file.url;
    if (file.path && !file.path->isEmpty())
        return *file.path;
    return std::nullopt;
}

QString NotesState::playbackTitleFor(const QString &chatId, const model::Message &message) const
{
    if (message.out)
        return l10n::tr(QStringLiteral("Вы"));
    if (message.sender && !message.sender->isEmpty())
        return *message.sender;
    if (const model::Chat *chat = m_chats.find(chatId))
        return chat->name;
    return {};
}

void NotesState::playNote(const QString &chatId, const QString &messageId)
{
    const MessagePtr m = m_msgs.findById(chatId, messageId);
    // playClip would take a message without a voice path for a round video, so messages with
    // neither are turned away here.
    if (m && (hasVoicePath(*m) || hasCirclePath(*m)))
        playClip(chatId, {m, nullptr});
}

QObject *NotesState::playbackObject() const
{
    return m_playback.data();
}

bool NotesState::isCurrent(const QString &chatId, const QString &messageId) const
{
    if (!m_playback)
        return false;
    const MessagePtr m = m_msgs.findById(chatId, messageId);
    return m && m_playback->isCurrent(*m);
}

void NotesState::toggleNote(const QString &chatId, const QString &messageId)
{
    // A true result implies that m_playback is set, which is why it is used below without another
    // check.
    if (isCurrent(chatId, messageId)) {
        m_playback->toggle();
        return;
    }
    playNote(chatId, messageId);
}

void NotesState::seekNote(double fraction)
{
    if (m_playback)
        m_playback->seekFraction(fraction);
}

bool NotesState::transcriptReady(const model::VoiceData &voice)
{
    const QString media = QStringLiteral("/media/");
    if ((voice.url && voice.url->contains(media)) || (voice.path && voice.path->contains(media)))
        return true;
    return voice.path && !voice.path->isEmpty() && !voice.path->contains(QStringLiteral("://"));
}

// Leading, trailing and repeated white space yields no empty words: "  a \n b " gives "a" and "b",
// and a blank piece gives an empty list.
QStringList NotesState::splitWords(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

void NotesState::toggleTranscript(const QString &chatId, const QString &messageId)
{
    toggleTranscript(chatId, m_msgs.findById(chatId, messageId));
}

// Idle and Error start a new run, so a tap after a failure retries. Loading ignores the tap, which
// keeps a second job from starting on a message whose text is still coming in; Done only flips
// visibility.
void NotesState::toggleTranscript(const QString &chatId, const MessagePtr &message)
{
    if (!message || !message->voice)
        return;
    switch (message->transcriptState) {
    case model::TranscriptState::Loading:
        return;
    case model::TranscriptState::Done:
        message->transcriptShown = !message->transcriptShown;
        refresh(chatId, message.get());
        return;
    case model::TranscriptState::Idle:
    case model::TranscriptState::Error:
        break;
    }
    // kick appends to this text, so words left by a failed earlier run must be emptied out first.
    message->transcript = QString();
    message->transcriptState = model::TranscriptState::Loading;
    message->transcriptShown = true;
    refresh(chatId, message.get());
    auto job = std::make_shared<Job>();
    job->chatId = chatId;
    job->message = message;
    // Registered before runJob starts, because the coroutine runs at once up to its first
    // suspension and may already end in dropJob, which looks the job up here. The message address
    // is a sound key while the job holds its shared pointer.
    m_jobs[message.get()] = job;
    emit transcriptionsChanged();
    detach(runJob(job));
}

QCoro::Task<> NotesState::runJob(std::shared_ptr<Job> job)
{
    QPointer self(this);
    util::Clock &clock = m_ctx.clock();
    // Waiting for the note to become ready and repeating an empty run draw on the same attempts. A
    // note that is never ready gives up after 8 waits of 400 ms, 3.2 seconds, and then ends as
    // Error through kick and finishJob.
    for (int attempt = 0; attempt < kTranscribeAttempts; ++attempt) {
        if (!self || job->stopped)
            co_return;
        const model::Message &m = *job->message;
        // Leaving the loop here still goes through kick and finishJob, so the job is dropped from
        // the map; finishJob leaves a state other than Loading untouched.
        if (!m.voice || m.transcriptState != model::TranscriptState::Loading)
            break;
        if (!transcriptReady(*m.voice)) {
            util::ClockSleep wait(clock, kNotReadyWaitMs);
            co_await wait;
            continue;
        }
        // With no transcriber the text stays empty, which finishJob turns into Error.
        if (!m_transcriber)
            break;
        bool any = false;
        bool failed = false;
        // Named locals: g++ 12 mishandles non-trivial temporaries inside a co_await expression.
        std::function<bool(const QString &)> sink = [job, self, &any](const QString &piece) {
            if (!self || job->stopped)
                return false;
            const QStringList words = splitWords(piece);
            if (words.isEmpty())
                return true;
            // `any` lives in the coroutine's frame and is captured by reference, so the sink may
            // be called only while the transcribe call below is being awaited.
            any = true;
            job->words += words;
            self->kick(job);
            return true;
        };
        try {
            QCoro::Task<> run = m_transcriber->transcribe(*m.voice, sink);
            co_await std::move(run);
        } catch (...) {
            failed = true;
        }
        // Comes before the failure check, so an exception thrown by a cancelled run does not mark
        // the message as Error.
        if (!self || job->stopped)
            co_return;
        if (failed) {
            failJob(job);
            co_return;
        }
        // One word is enough to end the attempts; running again would append the same speech a
        // second time.
        if (any)
            break;
        util::ClockSleep wait(clock, kEmptyRunWaitMs);
        co_await wait;
    }
    if (!self || job->stopped)
        co_return;
    // Set before kick, which finishes the job at once if no word is pending. If a word is still
    // being shown, kick returns and the last timer does the finishing.
    job->streamDone = true;
    kick(job);
}

// Reveals one word and arms the timer for the next; `typing` keeps a single timer running however
// many pieces arrive meanwhile. For "a b c", a shows at once, b after 50 ms and c after 100 ms;
// the tick at 150 ms finds the queue empty and finishes the job if the stream is done. If it is
// not, the next piece's kick resumes the typing.
void NotesState::kick(const std::shared_ptr<Job> &job)
{
    if (job->typing || job->stopped)
        return;
    if (!job->words.isEmpty()) {
        job->typing = true;
        const QString word = job->words.takeFirst();
        model::Message &m = *job->message;
        const QString text = m.transcript.value_or(QString());
        m.transcript = text.isEmpty() ? word : text + QLatin1Char(' ') + word;
        refresh(job->chatId, &m);
        job->wordTimer = m_ctx.clock().after(kWordMs, this, [this, job] {
            job->typing = false;
            kick(job);
        });
        return;
    }
    if (job->streamDone)
        finishJob(job);
}

// Reached only with the queue empty and the stream done, so the transcript is complete here. A
// blank text counts as an error, which lets the next tap try again.
void NotesState::finishJob(const std::shared_ptr<Job> &job)
{
    model::Message &m = *job->message;
    if (m.transcriptState == model::TranscriptState::Loading) {
        m.transcriptState = m.transcript.value_or(QString()).trimmed().isEmpty() ? model::TranscriptState::Error
                                                                                 : model::TranscriptState::Done;
        refresh(job->chatId, &m);
    }
    dropJob(job);
}

// Words already shown stay in the message until a retry empties them; those still queued are
// discarded with the job.
void NotesState::failJob(const std::shared_ptr<Job> &job)
{
    job->message->transcriptState = model::TranscriptState::Error;
    refresh(job->chatId, job->message.get());
    dropJob(job);
}

// Stopping and cancelling come first, so neither a late piece nor a pending word timer can write
// to the message again.
void NotesState::dropJob(const std::shared_ptr<Job> &job)
{
    job->stopped = true;
    job->wordTimer.cancel();
    auto it = m_jobs.find(job->message.get());
    // The entry is erased only if it still holds this very job; after clearSession has emptied the
    // map, a late call changes nothing and emits nothing.
    if (it != m_jobs.end() && it->second == job) {
        m_jobs.erase(it);
        emit transcriptionsChanged();
    }
}

void NotesState::clearSession()
{
    // Uploads already under way carry the old number and quit at their next check, leaving their
    // echoes as they are.
    ++m_generation;
    // Running jobs stop here: their transcribers are told to cancel at the next piece and no word reaches
    // the old account's messages.
    auto jobs = std::exchange(m_jobs, {});
    for (auto &[key, job] : jobs) {
        job->stopped = true;
        job->wordTimer.cancel();
    }
    // The member map is already empty at this point, so listeners that read runningTranscriptions
    // on this signal get 0.
    if (!jobs.empty())
        emit transcriptionsChanged();
}

} // namespace state
