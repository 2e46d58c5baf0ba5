#pragma once

#include "models/CircleVideo.h"
#include "models/MediaFile.h"
#include "models/Message.h"
#include "models/ReplyQuote.h"
#include "models/VoiceData.h"
#include "services/playback/NowPlaying.h"
#include "services/playback/PlaybackService.h"
#include "services/result/Result.h"
#include "state/stores/HistoryMerge.h"
#include "util/Clock.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace state {

class ChatStore;
class ComposerState;
class ChatListState;
class MessageStore;
class StateContext;

// What sending a recorded note needs of the service: the upload of its file and the message carrying it.
class NoteBackend
{
public:
    virtual ~NoteBackend() = default;
    // The stored media path of the uploaded file.
    virtual QCoro::Task<services::Result<QString>> uploadFile(QString path, QString ext) = 0;
    virtual QCoro::Task<services::Result<model::Message>> sendNote(QString chatId,
        std::optional<model::ReplyQuote> reply, std::optional<model::VoiceData> voice,
        std::optional<model::CircleVideo> circle)
        = 0;
    // A stored media path made absolute on the service's media host.
    virtual QString absoluteUploadUrl(const QString &path) const = 0;
};

// The player the clips are handed to (the playback service in the window).
class ClipPlayer
{
public:
    virtual ~ClipPlayer() = default;
    virtual void playVoice(const QString &chatId, const model::Message &message, const QString &title) = 0;
    virtual void playCircle(const QString &chatId, const model::Message &message, const QString &title) = 0;
    virtual void playMusic(const QString &chatId, const model::Message &message, const model::MediaFile &file,
        const QString &source, const QString &title)
        = 0;
    virtual void stop() = 0;
};

// Turns a voice note into text piece by piece; the sink returns false to cancel. Throws when the run could
// not be set up at all.
class NoteTranscriber
{
public:
    virtual ~NoteTranscriber() = default;
    virtual QCoro::Task<> transcribe(model::VoiceData voice, std::function<bool(const QString &)> sink) = 0;
};

// One playable clip of a chat: a message's voice note or round video (no file), or one of its audio files.
struct Clip
{
    MessagePtr message;
    const model::MediaFile *file = nullptr;
};

// Recorded notes and what plays them back: the optimistic echo, upload and send of voice notes and round
// videos, the clip queue that continues with the next note or track, and the transcription jobs that reveal
// a voice note's text word by word.
class NotesState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(int runningTranscriptions READ runningTranscriptions NOTIFY transcriptionsChanged)
    Q_PROPERTY(QString circleShape READ circleShape WRITE setCircleShape NOTIFY circleShapeChanged)
    // The window's playback service, for the note tiles (none in tests without one).
    Q_PROPERTY(QObject *playback READ playbackObject NOTIFY playbackChanged)
public:
    NotesState(StateContext &ctx, ChatStore &chats, MessageStore &msgs, ChatListState &chatList,
        ComposerState &composer, QObject *parent = nullptr);
    ~NotesState() override;

    void setBackend(NoteBackend *backend) { m_backend = backend; }
    void setPlayer(ClipPlayer *player) { m_player = player; }
    void setTranscriber(NoteTranscriber *transcriber) { m_transcriber = transcriber; }

    void setPlayback(services::PlaybackService *playback)
    {
        m_playback = playback;
        emit playbackChanged();
    }
    services::PlaybackService *playback() const { return m_playback; }
    QObject *playbackObject() const;
    // Whether the playback service's clip is this message's note.
    Q_INVOKABLE bool isCurrent(const QString &chatId, const QString &messageId) const;
    // The tile's play button: pause or resume the current note, else start this one.
    Q_INVOKABLE void toggleNote(const QString &chatId, const QString &messageId);
    Q_INVOKABLE void seekNote(double fraction);

    // The frame shape the last round note was recorded in; the next one starts in it.
    QString circleShape() const { return m_circleShape; }
    void setCircleShape(const QString &shape)
    {
        if (shape == m_circleShape)
            return;
        m_circleShape = shape;
        emit circleShapeChanged();
    }

    // Into the open chat: the echo at once, then the upload and the send in the background. A note whose
    // file is missing is not sent and says so.
    void sendVoice(const model::VoiceData &voice);
    void sendCircle(const model::CircleVideo &video);
    Q_INVOKABLE void sendVoiceFile(const QString &path, const QString &dur, const QList<double> &wave);
    Q_INVOKABLE void sendCircleFile(const QString &path, const QString &dur, const QString &shape);

    // The playable clips of a chat in message order.
    std::vector<Clip> playableClips(const QString &chatId) const;
    static int clipIndex(const std::vector<Clip> &clips, const services::NowPlaying &now);
    void playClip(const QString &chatId, const Clip &clip);
    // The playback service's end of a clip: the next clip of the same sort, or stop.
    void onPlaybackCompleted(const services::NowPlaying &now);
    // The playable source of an audio file: its stored address made absolute, else its local path.
    std::optional<QString> musicSrc(const model::MediaFile &file) const;
    QString playbackTitleFor(const QString &chatId, const model::Message &message) const;
    // Starts the voice note or round video of a message of the open chat.
    Q_INVOKABLE void playNote(const QString &chatId, const QString &messageId);

    // First call starts a transcription; later calls show or hide the finished text.
    Q_INVOKABLE void toggleTranscript(const QString &chatId, const QString &messageId);
    void toggleTranscript(const QString &chatId, const MessagePtr &message);
    int runningTranscriptions() const { return int(m_jobs.size()); }
    // A voice note can be transcribed: an uploaded note or a local file.
    static bool transcriptReady(const model::VoiceData &voice);
    // The words of a transcript piece (runs of white space split them).
    static QStringList splitWords(const QString &text);

    // Sign-out: running transcriptions stop, nothing more reaches the old account's messages.
    void clearSession();

    static constexpr int kTranscribeAttempts = 8;
    static constexpr int kNotReadyWaitMs = 400;
    static constexpr int kEmptyRunWaitMs = 450;
    static constexpr int kWordMs = 50;

signals:
    void transcriptionsChanged();
    void circleShapeChanged();
    void playbackChanged();
    // The upload or send of a note failed; its echo is marked failed.
    void noteFailed(const QString &chatId);

private:
    struct Job
    {
        QString chatId;
        MessagePtr message;
        QStringList words;
        bool streamDone = false;
        bool typing = false;
        bool stopped = false;
        util::TimerHandle wordTimer;
    };

    QCoro::Task<> uploadAndSendVoice(QString chatId, MessagePtr echo, model::VoiceData voice,
        std::optional<model::ReplyQuote> reply, quint64 generation);
    QCoro::Task<> uploadAndSendCircle(QString chatId, MessagePtr echo, model::CircleVideo video,
        std::optional<model::ReplyQuote> reply, quint64 generation);
    void markFailed(const QString &chatId, const MessagePtr &echo);
    void adoptStored(const QString &chatId, const MessagePtr &echo, const model::Message &stored);
    QCoro::Task<> runJob(std::shared_ptr<Job> job);
    void kick(const std::shared_ptr<Job> &job);
    void finishJob(const std::shared_ptr<Job> &job);
    void failJob(const std::shared_ptr<Job> &job);
    void dropJob(const std::shared_ptr<Job> &job);
    void refresh(const QString &chatId, const model::Message *message);

    StateContext &m_ctx;
    ChatStore &m_chats;
    MessageStore &m_msgs;
    ChatListState &m_chatList;
    ComposerState &m_composer;
    NoteBackend *m_backend = nullptr;
    ClipPlayer *m_player = nullptr;
    NoteTranscriber *m_transcriber = nullptr;
    std::unordered_map<const model::Message *, std::shared_ptr<Job>> m_jobs;
    quint64 m_generation = 0;
    QString m_circleShape = QStringLiteral("circle");
    QPointer<services::PlaybackService> m_playback;
};

} // namespace state
