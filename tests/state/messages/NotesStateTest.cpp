/*
 * Drives state::NotesState through sending voice and round notes, moving on from a finished clip,
 * and transcribing voice messages. Three fakes play the service, the player and the transcriber;
 * they log calls and give the answers a test has set. The fixture hands them to the state, loads
 * chat c1 and opens it, so a test acts through notes() and then checks the shared message objects
 * and the logs. Two kinds of time are involved: settle() turns the event loop for the fakes'
 * delayed answers, and the manual clock has to be advanced for timed waits.
 */
#include "AppStateFixture.h"

#include "state/messages/NotesState.h"
#include "state/stores/MessageStore.h"

#include <QTemporaryDir>

#include <QTimer>

#include <coroutine>

#include <qcoro/qcorosignal.h>

namespace {

// Resumes on the next pass of the loop, so a fake answers after its caller has gone on.
struct Later
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // The zero timer fires from the event loop, not from inside this call, so nothing waiting
        // here goes on until a test processes events.
        QTimer::singleShot(0, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept { }
};
QCoro::Task<> later()
{
    Later next;
    co_await next;
}

class FakeNoteBackend : public state::NoteBackend
{
public:
    // Read only after the upload's suspension, so the value that counts is the one set when the
    // loop resumes it.
    bool failUpload = false;
    bool failSend = false;
    QStringList calls;
    std::optional<model::VoiceData> sentVoice;
    std::optional<model::CircleVideo> sentCircle;

    QCoro::Task<services::Result<QString>> uploadFile(QString path, QString ext) override
    {
        calls << QStringLiteral("upload %1").arg(ext);
        co_await later();
        if (failUpload)
            co_return services::Result<QString>::failure(services::Status::Offline, "down", 14);
        // The address depends on the file name alone: a temporary file v.m4a comes back as
        // /media/u/v.m4a.
        co_return services::Result<QString>::success(QStringLiteral("/media/u/") + QFileInfo(path).fileName());
    }
    QCoro::Task<services::Result<model::Message>> sendNote(QString chatId, std::optional<model::ReplyQuote>,
        std::optional<model::VoiceData> voice, std::optional<model::CircleVideo> circle) override
    {
        // There is no wait in this call, so the send completes as soon as it is started.
        calls << QStringLiteral("send %1").arg(chatId);
        sentVoice = voice;
        sentCircle = circle;
        if (failSend)
            co_return services::Result<model::Message>::failure(services::Status::Internal, "boom", 13);
        model::Message m;
        m.id = QStringLiteral("srv-9");
        m.seq = 9;
        m.timeUnix = 1'700'000'900;
        // The clips come back as they were sent, with the stored address and, for a voice note,
        // without a local path. A caller that just swapped its message for this one would lose the
        // local file.
        m.voice = voice;
        m.circle = circle;
        co_return services::Result<model::Message>::success(m);
    }
    QString absoluteUploadUrl(const QString &path) const override { return QStringLiteral("https://h") + path; }
};

// Writes all playback requests, stop included, into one list, so a test can compare it whole and
// see that exactly one request was made.
class FakePlayer : public state::ClipPlayer
{
public:
    QStringList calls;
    void playVoice(const QString &, const model::Message &m, const QString &title) override
    {
        // A message without an id is logged with an empty one. Both values go in through a single
        // arg() call, so a percent sign in the first is not taken for a place marker.
        calls << QStringLiteral("voice %1 %2").arg(m.id.value_or(QString()), title);
    }
    void playCircle(const QString &, const model::Message &m, const QString &title) override
    {
        calls << QStringLiteral("circle %1 %2").arg(m.id.value_or(QString()), title);
    }
    void playMusic(const QString &, const model::Message &m, const model::MediaFile &f, const QString &src,
        const QString &) override
    {
        calls << QStringLiteral("music %1 %2 %3").arg(m.id.value_or(QString()), f.name, src);
    }
    void stop() override { calls << QStringLiteral("stop"); }
};

// Gives its scripted pieces, one run per call; an empty script gives an empty run.
class FakeTranscriber : public state::NoteTranscriber
{
public:
    std::deque<QStringList> runs;
    int calls = 0;
    bool throws = false;
    // Set once a sink answers false and not reset, so it covers the whole test.
    bool lastSinkRefused = false;
    QCoro::Task<> transcribe(model::VoiceData, std::function<bool(const QString &)> sink) override
    {
        // Counted ahead of the throw, so a run that fails at once still counts.
        ++calls;
        // Thrown inside a coroutine, the exception is kept in the task and reaches the caller when
        // it awaits, not at the call itself.
        if (throws)
            throw std::runtime_error("no engine");
        QStringList pieces;
        if (!runs.empty()) {
            pieces = runs.front();
            runs.pop_front();
        }
        for (const QString &piece : pieces) {
            // Each piece needs its own pass of the loop, which leaves room for a sign-out between
            // two pieces.
            co_await later();
            // A false answer means the caller wants no more, so the remaining pieces are dropped.
            if (!sink(piece)) {
                lastSinkRefused = true;
                co_return;
            }
        }
    }
};

class NotesStateTest : public AppStateTest
{
protected:
    FakeNoteBackend noteBackend;
    FakePlayer player;
    FakeTranscriber transcriber;
    QTemporaryDir dir;

    void SetUp() override
    {
        AppStateTest::SetUp();
        notes()->setBackend(&noteBackend);
        notes()->setPlayer(&player);
        notes()->setTranscriber(&transcriber);
        loadChats({chat(QStringLiteral("c1"), QStringLiteral("u2"))});
        open(QStringLiteral("c1"));
    }

    state::NotesState *notes() { return app->notes(); }

    // Makes a real file, four bytes unless told otherwise, because a note whose file is missing is
    // refused. The file is closed on return, so its bytes are on disk before the path is used.
    QString recording(const QString &name, QByteArray bytes = "data")
    {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    // Null when the chat has no list or an empty one. The message is shared with the store, so an
    // echo fetched before settle() shows its later id and status.
    state::MessagePtr last(const QString &chatId = QStringLiteral("c1"))
    {
        const auto *list = app->history()->list(chatId);
        return list && !list->empty() ? list->back() : nullptr;
    }

    // Several passes are needed because each later() queues a new timer once the former has fired.
    // The manual clock stays where it is.
    void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    // Advances the manual clock in small steps so the coroutines waiting on it and the loop both move.
    void run(qint64 ms)
    {
        // Small steps matter because a wait begun after one advance is measured from the new time;
        // a single jump would serve just the waits already pending. run(60) makes six steps with a
        // settle() after each.
        for (qint64 t = 0; t < ms; t += 10) {
            clock.advance(10);
            settle();
        }
    }
};

TEST_F(NotesStateTest, VoiceNoteEchoesUploadsAsM4aAndAdoptsIdAndAddress)
{
    model::VoiceData voice;
    voice.path = recording(QStringLiteral("v.m4a"));
    voice.dur = QStringLiteral("0:03");
    voice.wave = QList<double>(34, 0.5);
    notes()->sendVoice(voice);

    // Taken before the loop turns: the echo is already in the list while the upload is still
    // waiting.
    auto echo = last();
    ASSERT_TRUE(echo && echo->voice);
    EXPECT_TRUE(echo->out);
    EXPECT_FALSE(echo->id);
    EXPECT_EQ(echo->uploadStatus(), QStringLiteral("uploading"));
    settle();

    EXPECT_EQ(noteBackend.calls, (QStringList{QStringLiteral("upload m4a"), QStringLiteral("send c1")}));
    ASSERT_TRUE(noteBackend.sentVoice);
    EXPECT_EQ(noteBackend.sentVoice->url, QStringLiteral("/media/u/v.m4a"));
    EXPECT_FALSE(noteBackend.sentVoice->path); // the local file never goes to the service
    EXPECT_EQ(echo->id, QStringLiteral("srv-9"));
    EXPECT_EQ(echo->seq, 9);
    EXPECT_EQ(echo->voice->url, QStringLiteral("/media/u/v.m4a"));
    EXPECT_EQ(echo->voice->path, voice.path); // still plays from the local file
    EXPECT_EQ(echo->voice->wave, voice.wave);
    EXPECT_EQ(echo->uploadStatus(), QStringLiteral("done"));
    EXPECT_EQ(sounds.sent, 1);
}

TEST_F(NotesStateTest, RoundNoteUploadsAsMp4WithItsShape)
{
    model::CircleVideo video;
    video.path = recording(QStringLiteral("r.mp4"));
    video.dur = QStringLiteral("0:02");
    video.shape = QStringLiteral("square");
    notes()->sendCircle(video);
    settle();
    // value(0) gives an empty string when nothing was called, so the check fails instead of
    // reading past the list.
    EXPECT_EQ(noteBackend.calls.value(0), QStringLiteral("upload mp4"));
    ASSERT_TRUE(noteBackend.sentCircle);
    EXPECT_EQ(noteBackend.sentCircle->shape, QStringLiteral("square"));
    EXPECT_EQ(noteBackend.sentCircle->url, QStringLiteral("/media/u/r.mp4"));
    auto echo = last();
    ASSERT_TRUE(echo && echo->circle);
    EXPECT_EQ(echo->id, QStringLiteral("srv-9"));
    EXPECT_EQ(echo->circle->path, video.path);
    EXPECT_EQ(echo->circle->url, QStringLiteral("/media/u/r.mp4")) << "the sender's copy knows the stored address";
}

TEST_F(NotesStateTest, FailedNotesNeverLookSent)
{
    struct Case
    {
        const char *name;
        bool fileMissing, failUpload, failSend;
        bool echoShown;
    };
    const Case cases[] = {
        {"no file written", true, false, false, false},
        {"upload fails", false, true, false, true},
        {"send fails", false, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the app for each row, so toast and history start fresh. The fakes are fixture
        // members and outlive this, so their log and flags are set again by hand below.
        TearDown();
        SetUp();
        noteBackend.calls.clear();
        noteBackend.failUpload = c.failUpload;
        noteBackend.failSend = c.failSend;
        model::VoiceData voice;
        voice.path = c.fileMissing ? dir.filePath(QStringLiteral("never.m4a")) : recording(QStringLiteral("v.m4a"));
        const int before = rowCountOf(QStringLiteral("c1"));
        notes()->sendVoice(voice);
        settle();
        EXPECT_FALSE(app->toast().isEmpty());
        EXPECT_EQ(rowCountOf(QStringLiteral("c1")), before + (c.echoShown ? 1 : 0));
        if (c.echoShown) {
            EXPECT_FALSE(last()->id);
            EXPECT_EQ(last()->uploadStatus(), QStringLiteral("failed"));
        } else {
            // A missing file is caught before the service is asked.
            EXPECT_TRUE(noteBackend.calls.isEmpty());
        }
    }
}

TEST_F(NotesStateTest, ClipContinuation)
{
    auto voiceMsg = [](const QString &id) {
        auto m = std::make_shared<model::Message>(message(id, id.mid(1).toLongLong()));
        model::VoiceData v;
        v.path = QStringLiteral("/tmp/") + id + QStringLiteral(".m4a");
        m->voice = v;
        return m;
    };
    auto circleMsg = [](const QString &id) {
        auto m = std::make_shared<model::Message>(message(id, id.mid(1).toLongLong()));
        model::CircleVideo c;
        c.path = QStringLiteral("/tmp/c.mp4");
        m->circle = c;
        return m;
    };
    auto musicMsg = [](const QString &id, const QString &name, const QString &mime = {}) {
        auto m = std::make_shared<model::Message>(message(id, id.mid(1).toLongLong()));
        model::MediaFile f;
        f.name = name;
        // With no type given, the file has to be recognised as music by its extension, even in
        // mixed case as in b.FlAc.
        if (!mime.isEmpty())
            f.mime = mime;
        f.url = QStringLiteral("/media/") + name;
        m->media = {f};
        return m;
    };
    auto m9 = std::make_shared<model::Message>(message(QStringLiteral("m9"), 9));
    m9->media = {model::MediaFile{}};
    m9->media[0].name = QStringLiteral("x.flac"); // neither address nor path: not a clip
    const state::MessageList list = {voiceMsg(QStringLiteral("m1")), voiceMsg(QStringLiteral("m2")),
        circleMsg(QStringLiteral("m3")), voiceMsg(QStringLiteral("m4")),
        musicMsg(QStringLiteral("m5"), QStringLiteral("a.mp3"), QStringLiteral("audio/mpeg")),
        voiceMsg(QStringLiteral("m6")), musicMsg(QStringLiteral("m7"), QStringLiteral("b.FlAc")), m9};
    app->messageStore()->setList(QStringLiteral("c1"), list);
    const auto clips = notes()->playableClips(QStringLiteral("c1"));
    ASSERT_EQ(clips.size(), 7u);

    struct Case
    {
        int finished; // index into list
        services::PlaybackKind kind;
        QString next;
    };
    // Voice notes lead only to later voice notes and music only to music: after m5 (index 4) the
    // voice note m6 is passed over and m7 plays, while after m6 the music m7 does not count and
    // playback stops.
    const Case cases[] = {
        {0, services::PlaybackKind::Voice, QStringLiteral("voice m2 Chat c1")},
        {1, services::PlaybackKind::Voice, QStringLiteral("voice m4 Chat c1")}, // the round video is skipped
        {5, services::PlaybackKind::Voice, QStringLiteral("stop")}, // the last voice note
        {2, services::PlaybackKind::Circle, QStringLiteral("stop")}, // round videos never continue
        {4, services::PlaybackKind::Music, QStringLiteral("music m7 b.FlAc https://h/media/b.FlAc")},
    };
    for (const Case &c : cases) {
        player.calls.clear();
        services::NowPlaying now;
        now.chatId = QStringLiteral("c1");
        now.kind = c.kind;
        now.messageOrigin = list[size_t(c.finished)].get();
        if (c.kind == services::PlaybackKind::Music)
            now.fileOrigin = &list[size_t(c.finished)]->media[0];
        notes()->onPlaybackCompleted(now);
        EXPECT_EQ(player.calls, QStringList{c.next}) << c.finished;
    }
    // A clip that left memory is not found: playback stops.
    services::NowPlaying gone;
    gone.chatId = QStringLiteral("c1");
    model::Message other;
    gone.messageOrigin = &other;
    player.calls.clear();
    notes()->onPlaybackCompleted(gone);
    EXPECT_EQ(player.calls, QStringList{QStringLiteral("stop")});

    // An own message is titled with the word for "you", one with a sender by that name. m4 got the
    // chat title above, but in an unknown chat it gets nothing.
    list[0]->out = true;
    EXPECT_EQ(notes()->playbackTitleFor(QStringLiteral("c1"), *list[0]), QStringLiteral("Вы"));
    list[1]->sender = QStringLiteral("Boris");
    EXPECT_EQ(notes()->playbackTitleFor(QStringLiteral("c1"), *list[1]), QStringLiteral("Boris"));
    EXPECT_EQ(notes()->playbackTitleFor(QStringLiteral("zz"), *list[3]), QString());
}

TEST_F(NotesStateTest, TranscriptReadinessAndWords)
{
    struct Ready
    {
        std::optional<QString> path, url;
        bool ready;
    };
    // Local paths are ready, as are addresses under /media/, relative or on the host h. In the
    // last row the empty path does not pass for a local file and /files/ lies outside the media
    // folder.
    const Ready ready[] = {
        {QStringLiteral("/home/u/v.m4a"), std::nullopt, true},
        {std::nullopt, QStringLiteral("/media/x.m4a"), true},
        {QStringLiteral("https://h/media/x.m4a"), std::nullopt, true},
        {QStringLiteral("https://elsewhere/x.m4a"), std::nullopt, false},
        {std::nullopt, std::nullopt, false},
        {QString(), QStringLiteral("/files/x"), false},
    };
    for (const Ready &r : ready) {
        model::VoiceData v;
        v.path = r.path;
        v.url = r.url;
        EXPECT_EQ(state::NotesState::transcriptReady(v), r.ready) << r.path.value_or("-").toStdString();
    }
    EXPECT_EQ(state::NotesState::splitWords(QStringLiteral("  hello   world\n")),
        (QStringList{QStringLiteral("hello"), QStringLiteral("world")}));
    EXPECT_TRUE(state::NotesState::splitWords(QStringLiteral(" \t\n")).isEmpty());
}

TEST_F(NotesStateTest, TranscriptRevealsWordsEvery50MsAndTogglesWhenDone)
{
    auto m = std::make_shared<model::Message>(message(QStringLiteral("m1"), 1));
    model::VoiceData v;
    v.path = QStringLiteral("/home/u/v.m4a");
    m->voice = v;
    app->messageStore()->setList(QStringLiteral("c1"), {m});
    transcriber.runs.push_back({QStringLiteral("hello   world\n")});

    notes()->toggleTranscript(QStringLiteral("c1"), QStringLiteral("m1"));
    EXPECT_EQ(m->transcriptState, model::TranscriptState::Loading);
    EXPECT_TRUE(m->transcriptShown);
    notes()->toggleTranscript(QStringLiteral("c1"), QStringLiteral("m1")); // loading: nothing
    // The clock stands still here, so the first word needs no wait; the second is due 50 ms later,
    // hence the steps of 49 and 1.
    settle();
    EXPECT_EQ(m->transcript, QStringLiteral("hello"));
    EXPECT_EQ(transcriber.calls, 1);
    clock.advance(49);
    settle();
    EXPECT_EQ(m->transcript, QStringLiteral("hello"));
    clock.advance(1);
    settle();
    EXPECT_EQ(m->transcript, QStringLiteral("hello world"));
    run(60);
    EXPECT_EQ(m->transcriptState, model::TranscriptState::Done);
    EXPECT_EQ(notes()->runningTranscriptions(), 0);

    notes()->toggleTranscript(QStringLiteral("c1"), QStringLiteral("m1"));
    EXPECT_FALSE(m->transcriptShown);
    notes()->toggleTranscript(QStringLiteral("c1"), QStringLiteral("m1"));
    EXPECT_TRUE(m->transcriptShown);
    EXPECT_EQ(m->transcript, QStringLiteral("hello world"));
    EXPECT_EQ(transcriber.calls, 1); // no new job
}

TEST_F(NotesStateTest, TranscriptErrorsAndRetries)
{
    // Only builds a message; each section below replaces the chat's list with it.
    auto add = [&](const QString &id, const QString &path) {
        auto m = std::make_shared<model::Message>(message(id, id.mid(1).toLongLong()));
        model::VoiceData v;
        v.path = path;
        m->voice = v;
        return m;
    };
    // A remote source outside the media host never becomes ready: error after 8 waits of 400 ms.
    auto remote = add(QStringLiteral("m1"), QStringLiteral("https://elsewhere/x.m4a"));
    app->messageStore()->setList(QStringLiteral("c1"), {remote});
    notes()->toggleTranscript(QStringLiteral("c1"), remote);
    // Eight waits of 400 ms make 3200 ms: at 3100 the job is still loading, at 3300 it has given
    // up.
    run(3100);
    EXPECT_EQ(remote->transcriptState, model::TranscriptState::Loading);
    run(200);
    EXPECT_EQ(remote->transcriptState, model::TranscriptState::Error);
    EXPECT_EQ(transcriber.calls, 0);

    // Empty runs are tried again 450 ms later, 8 runs in all; then an error, and a toggle starts again.
    auto local = add(QStringLiteral("m2"), QStringLiteral("/home/u/v.m4a"));
    app->messageStore()->setList(QStringLiteral("c1"), {local});
    notes()->toggleTranscript(QStringLiteral("c1"), local);
    // Eight runs have seven waits of 450 ms between them, 3150 ms; this advances 3680. The script
    // is empty, so no run yields a word.
    run(8 * 460);
    EXPECT_EQ(transcriber.calls, 8);
    EXPECT_EQ(local->transcriptState, model::TranscriptState::Error);
    transcriber.runs.push_back({QStringLiteral("again")});
    notes()->toggleTranscript(QStringLiteral("c1"), local);
    run(100);
    EXPECT_EQ(local->transcriptState, model::TranscriptState::Done);
    EXPECT_EQ(local->transcript, QStringLiteral("again"));

    // A transcriber that cannot run ends in the error state at once.
    auto broken = add(QStringLiteral("m3"), QStringLiteral("/home/u/w.m4a"));
    app->messageStore()->setList(QStringLiteral("c1"), {broken});
    transcriber.throws = true;
    notes()->toggleTranscript(QStringLiteral("c1"), broken);
    settle();
    EXPECT_EQ(broken->transcriptState, model::TranscriptState::Error);
    EXPECT_EQ(notes()->runningTranscriptions(), 0);
}

TEST_F(NotesStateTest, SignOutStopsRunningTranscriptions)
{
    auto m = std::make_shared<model::Message>(message(QStringLiteral("m1"), 1));
    model::VoiceData v;
    v.path = QStringLiteral("/home/u/v.m4a");
    m->voice = v;
    app->messageStore()->setList(QStringLiteral("c1"), {m});
    // Two pieces, so that one is still to come when the session is cleared.
    transcriber.runs.push_back({QStringLiteral("one two"), QStringLiteral("three")});
    notes()->toggleTranscript(QStringLiteral("c1"), m);
    // A single pass, not settle(), keeps the job under way.
    QCoreApplication::processEvents();
    EXPECT_EQ(notes()->runningTranscriptions(), 1);
    auto clear = app->clearSession();
    settle();
    // Three words 50 ms apart would be out well within 500 ms, so the incomplete text shows that
    // the job really stopped.
    run(500);
    EXPECT_EQ(notes()->runningTranscriptions(), 0);
    EXPECT_TRUE(transcriber.lastSinkRefused);
    EXPECT_NE(m->transcript, QStringLiteral("one two three"));
}

} // namespace
