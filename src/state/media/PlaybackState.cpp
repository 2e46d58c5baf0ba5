/*
 * Views ask here for a clip, and each request settles the chat, the title and, for music, the
 * source before a detached task hands it to the player. No queue is stored: stepping to a
 * neighbour or moving on at the end of a clip lists the chat's loaded messages again and finds the
 * playing clip in that list by object address. A record that was replaced in the history is
 * therefore no longer found, and the sequence ends there. Sharing the equaliser works the other
 * way round: the message enters the history first and is settled when the backend answers.
 */
#include "state/media/PlaybackState.h"

#include "l10n/L10n.h"
#include "services/playback/PlaybackService.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/chatlist/ChatListState.h"
#include "state/media/ViewerState.h"
#include "state/messages/JumpState.h"
#include "state/stores/ChatStore.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessagePreview.h"
#include "util/EqShare.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace state {

namespace {

// A missing text and an empty one count the same, so a note or circle without a usable path is not
// offered as a clip.
bool filled(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

bool hasVoice(const model::Message &m)
{
    return m.voice && filled(m.voice->path);
}

bool hasCircle(const model::Message &m)
{
    return m.circle && filled(m.circle->path);
}

} // namespace

PlaybackState::PlaybackState(StateContext &ctx, ChatStore &chats, HistoryState &history, ChatListState &chatList,
    JumpState &jumps, OpenChatAt openChatAt, ViewerState &viewer, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_history(history)
    , m_chatList(chatList)
    , m_jumps(jumps)
    , m_openChatAt(std::move(openChatAt))
    , m_viewer(viewer)
{
    useService(std::make_unique<services::PlaybackService>());
}

PlaybackState::~PlaybackState() = default;

// The service must not be null, since the callback is set on it at once. The callback belongs to
// the service object, so each replacement needs it set anew, or playback would not move on after a
// clip ends.
void PlaybackState::useService(std::unique_ptr<services::PlaybackService> service)
{
    // Stopped before the assignment below destroys it.
    if (m_service)
        m_service->stop();
    m_service = std::move(service);
    // A clip played to its end hands over to the next clip of its chat, or the player stops.
    m_service->onCompleted = [this](const std::shared_ptr<const services::NowPlaying> &) { onCompleted(); };
}

void PlaybackState::onCompleted()
{
    const auto now = m_service->nowPlaying();
    if (!now) {
        m_service->stop();
        return;
    }
    const std::vector<PlaybackClip> clips = playableClips(now->chatId);
    const std::optional<int> at = positionOfPlaying(clips);
    // With three clips, a finished clip at position 0 leads to clip 1, while position 2 gives 2 +
    // 1 >= 3 and stops. A clip no longer found in the loaded history stops too.
    if (!at || *at + 1 >= int(clips.size())) {
        m_service->stop();
        return;
    }
    playClip(now->chatId, clips[size_t(*at + 1)]);
}

QString PlaybackState::playbackTitleFor(const QString &chatId, const model::Message &message) const
{
    if (message.out)
        return l10n::tr(QStringLiteral("Вы"));
    if (filled(message.sender))
        return *message.sender;
    // Reached for a message without a sender name; a chat the store doesn't know gives an empty
    // title.
    const model::Chat *chat = m_chats.find(chatId);
    return chat ? chat->name : QString();
}

std::optional<QString> PlaybackState::musicSource(const model::MediaFile &file) const
{
    // The remote address wins even when a local path is also there. Until setAddresses is called,
    // the url is passed on as stored.
    if (filled(file.url))
        return m_addresses ? m_addresses->absoluteUploadUrl(*file.url) : *file.url;
    if (filled(file.path))
        return *file.path;
    return std::nullopt;
}

// Clips follow the order of the history, and inside a message the voice note or circle comes
// before its audio files. A message with a voice note and the media [photo, song] gives two clips,
// with file indexes -1 and 1. A chat whose history isn't loaded gives none.
std::vector<PlaybackClip> PlaybackState::playableClips(const QString &chatId) const
{
    std::vector<PlaybackClip> clips;
    const MessageList *list = m_history.list(chatId);
    if (!list)
        return clips;
    for (const MessagePtr &m : *list) {
        if (!m)
            continue;
        // One clip even if the message has both; playClip then prefers the voice note.
        if (hasVoice(*m) || hasCircle(*m))
            clips.push_back({m, -1});
        // Files without a source are left out, so stepping through the clips doesn't land on one
        // that can't start.
        for (int i = 0; i < int(m->media.size()); ++i)
            if (services::isAudioFile(m->media.at(i)) && musicSource(m->media.at(i)))
                clips.push_back({m, i});
    }
    return clips;
}

// Gives null for a row outside the open chat's list. The play methods ignore a null message, so a
// stale row from a view does nothing.
MessagePtr PlaybackState::activeAt(int row) const
{
    const MessageList *list = m_history.list(m_chats.active());
    if (!list || row < 0 || row >= int(list->size()))
        return nullptr;
    return (*list)[size_t(row)];
}

void PlaybackState::playVoiceMessage(const MessagePtr &message, const QString &chatId)
{
    if (!message)
        return;
    // An empty chat id stands for the open chat, resolved now so that a later switch of chats
    // doesn't affect the clip.
    const QString chat = chatId.isEmpty() ? m_chats.active() : chatId;
    detach(m_service->playVoice(chat, *message, playbackTitleFor(chat, *message)), QStringLiteral("Playback"));
}

void PlaybackState::playCircleMessage(const MessagePtr &message, const QString &chatId)
{
    if (!message)
        return;
    const QString chat = chatId.isEmpty() ? m_chats.active() : chatId;
    detach(m_service->playCircle(chat, *message, playbackTitleFor(chat, *message)), QStringLiteral("Playback"));
}

void PlaybackState::playMusicFile(const MessagePtr &message, int fileIndex, const QString &chatId)
{
    if (!message || fileIndex < 0 || fileIndex >= int(message->media.size()))
        return;
    const model::MediaFile &file = message->media.at(fileIndex);
    const std::optional<QString> source = musicSource(file);
    // A file picked by hand gets a message when it has neither url nor path; playClip skips the
    // same case silently.
    if (!source) {
        m_ctx.showToast(l10n::tr(QStringLiteral("Файл недоступен")));
        return;
    }
    const QString chat = chatId.isEmpty() ? m_chats.active() : chatId;
    detach(m_service->playMusic(chat, *message, file, *source, playbackTitleFor(chat, *message)),
        QStringLiteral("Playback"));
}

void PlaybackState::playVoiceAt(int row)
{
    playVoiceMessage(activeAt(row));
}

void PlaybackState::playCircleAt(int row)
{
    playCircleMessage(activeAt(row));
}

void PlaybackState::playMusicAt(int row, int fileIndex)
{
    playMusicFile(activeAt(row), fileIndex);
}

std::optional<services::TrackTags> PlaybackState::trackTagsFor(const model::MediaFile &file)
{
    // A file of this device is read where it lies, without a trip to the service.
    if (filled(file.path) && QFileInfo::exists(*file.path))
        return m_service->trackTags(file, *file.path);
    // A file with no source still reaches the service, with an empty address.
    return m_service->trackTags(file, musicSource(file).value_or(QString()));
}

// The pointer reaches into the player's own record, and the local handle to it is released on
// return. Use it at once and don't store it.
const model::MediaFile *PlaybackState::playingFile() const
{
    const auto now = m_service->nowPlaying();
    return now && now->file ? &*now->file : nullptr;
}

// Both addresses must match: the message alone can't tell two songs of one message apart. For a
// voice note or circle the file side is null in the clip and has to be null in the player's record
// too. An equal copy of the message is not a match.
std::optional<int> PlaybackState::positionOfPlaying(const std::vector<PlaybackClip> &clips) const
{
    const auto now = m_service->nowPlaying();
    if (!now)
        return std::nullopt;
    for (int i = 0; i < int(clips.size()); ++i) {
        const PlaybackClip &c = clips[size_t(i)];
        if (c.message.get() != now->messageOrigin)
            continue;
        // Read without detaching the list: the player knows the file by its address.
        const model::MediaFile *file = c.fileIndex < 0 ? nullptr : &c.message->media.at(c.fileIndex);
        if (file == now->fileOrigin)
            return i;
    }
    return std::nullopt;
}

void PlaybackState::playClip(const QString &chatId, const PlaybackClip &clip)
{
    const model::Message &m = *clip.message;
    const QString title = playbackTitleFor(chatId, m);
    if (clip.fileIndex >= 0) {
        const model::MediaFile &file = m.media.at(clip.fileIndex);
        const std::optional<QString> source = musicSource(file);
        if (source)
            detach(m_service->playMusic(chatId, m, file, *source, title), QStringLiteral("Playback"));
        return;
    }
    // A clip with index -1 is listed only when one of the two has a path, so without a voice note
    // it must be the circle.
    if (hasVoice(m))
        detach(m_service->playVoice(chatId, m, title), QStringLiteral("Playback"));
    else
        detach(m_service->playCircle(chatId, m, title), QStringLiteral("Playback"));
}

// The target is the message id or, for a message that has none yet, its place in the loaded
// history: the third message becomes "idx:2". The open chat jumps in place, any other one is
// opened at the target through the callback.
void PlaybackState::jumpToPlaybackMessage()
{
    const auto now = m_service->nowPlaying();
    // A clip of no listed chat (a profile's track) has no message to go back to.
    if (!now || (now->chatId != m_chats.active() && !m_chats.find(now->chatId)))
        return;
    QString target;
    if (now->message.id) {
        target = *now->message.id;
    } else if (const MessageList *list = m_history.list(now->chatId)) {
        const auto it = std::find_if(
            list->begin(), list->end(), [&](const MessagePtr &m) { return m.get() == now->messageOrigin; });
        if (it == list->end())
            return;
        target = QStringLiteral("idx:") + QString::number(it - list->begin());
    } else {
        return;
    }
    if (now->chatId == m_chats.active()) {
        m_jumps.setJumpTarget(target);
        return;
    }
    m_openChatAt(now->chatId, target);
}

// The offset is relative to the playing clip, 1 for the next and -1 for the previous. With four
// clips and the last one playing, 3 + 1 is out of range and the clip simply plays on, whereas
// onCompleted stops the player there.
void PlaybackState::playAdjacentClip(int offset)
{
    const auto now = m_service->nowPlaying();
    if (!now)
        return;
    const std::vector<PlaybackClip> clips = playableClips(now->chatId);
    const std::optional<int> at = positionOfPlaying(clips);
    if (!at)
        return;
    const int next = *at + offset;
    if (next < 0 || next >= int(clips.size()))
        return; // no wrap-around at either end
    playClip(now->chatId, clips[size_t(next)]);
}

void PlaybackState::shareEqPreset()
{
    detach(shareEqPresetTask(), QStringLiteral("Playback"));
}

QCoro::Task<> PlaybackState::shareEqPresetTask()
{
    // Kept in a local because the open chat can change while the send is awaited, and the answer
    // belongs to this one.
    const QString chat = m_chats.active();
    if (chat.isEmpty())
        co_return;
    const QString text = m_service->eqShareText();
    auto message = std::make_shared<model::Message>();
    message->out = true;
    message->text = text;
    message->timeUnix = m_ctx.nowUnix();
    message->time = m_ctx.nowTime();
    // Shown before the send, so the message is in the chat while the request is under way.
    m_history.append(chat, message);
    m_ctx.bumpMsgs();
    m_chatList.bumpPreview(chat, msgPreview(*message));
    const QString sentToast = l10n::tr(QStringLiteral("Настройки эквалайзера отправлены"));
    ChatBackend *backend = m_ctx.backend();
    // Without a backend the message stays local and counts as sent.
    if (!backend) {
        m_ctx.showToast(sentToast);
        co_return;
    }
    // This object may be destroyed while the coroutine is suspended, so no member may be touched
    // after the await until the pointer is checked.
    QPointer self(this);
    const auto sent = co_await backend->sendText(chat, text, std::nullopt, QString(), QString());
    if (!self)
        co_return;
    // Said only once the service took it; a refused share stays, marked as not sent.
    if (!sent.ok() || !sent.value || !sent.value->id || sent.value->id->isEmpty()) {
        message->setUploadStatus(QStringLiteral("failed"));
        m_history.refresh(chat, message.get());
        m_ctx.bumpMsgs();
        m_ctx.showToast(l10n::tr(QStringLiteral("Невозможно отправить сообщение")));
        co_return;
    }
    // Must run before the id is set below: this message has no id yet, so a hit can only be
    // another record.
    if (m_history.containsId(chat, *sent.value->id)) {
        // Its copy from the live stream came before the answer: that one stays, this one goes.
        m_history.removeRecord(chat, message.get());
        m_ctx.bumpMsgs();
        m_ctx.showToast(sentToast);
        co_return;
    }
    message->id = sent.value->id;
    // A seq or time of zero means the answer gave none, and the local value stays.
    if (sent.value->seq > 0)
        message->seq = sent.value->seq;
    if (sent.value->timeUnix > 0)
        message->timeUnix = sent.value->timeUnix;
    m_history.refresh(chat, message.get());
    m_ctx.bumpMsgs();
    m_ctx.showToast(sentToast);
}

void PlaybackState::applyEqShare(const QList<double> &gains)
{
    // At most the first ten gains are used: a list of twelve loses its last two, a shorter one
    // goes through as it is.
    m_service->setEqPreset(gains.mid(0, 10));
    if (!m_service->eqEnabled())
        m_service->setEqEnabled(true);
    m_ctx.showToast(l10n::tr(QStringLiteral("Эквалайзер применён")));
}

// Does nothing when no file is playing, as with a voice note, or when its tags hold no cover.
void PlaybackState::openPlayingCover()
{
    const model::MediaFile *file = playingFile();
    if (!file)
        return;
    const auto tags = trackTagsFor(*file);
    if (!tags || !tags->cover)
        return;
    m_viewer.openCoverViewer(*tags->cover, file->name.isEmpty() ? QStringLiteral("cover.jpg") : file->name);
}

void PlaybackState::clearSession()
{
    m_service->stop();
}

} // namespace state
