// Playback entry points on a real player with a null audio output: clips of a chat in order, the jump to the
// playing message, and equaliser presets sent and applied.
#include "ListsFixture.h"
#include "services/playback/PlaybackService.h"
#include "support/SpinUntil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

using namespace state;

namespace {

// A mono 16-bit PCM file of silence.
QString writeWav(const QString &path, int ms)
{
    // At 8000 samples a second and two bytes a sample, a clip of 200 ms has 1600 samples and 3200
    // bytes of data.
    const int rate = 8000;
    const quint32 samples = quint32(rate * ms / 1000);
    QByteArray data(int(samples * 2), '\0');
    QByteArray out;
    // WAV numbers are little-endian, so the bytes are laid out explicitly and come out the same on
    // a host of either byte order.
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out += "RIFF";
    // The RIFF size counts what follows this field: 36 more header bytes and the samples. With
    // 3200 bytes of data that is 3236, in a file of 3244 bytes.
    u32(36 + quint32(data.size()));
    out += "WAVEfmt ";
    // The format chunk has a body of 16 bytes: PCM, one channel, the sample rate, the bytes per
    // second (16000), the bytes per sample frame (2) and the bits per sample (16). These must
    // agree with the samples written below, or a player would misjudge the clip's length.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(quint32(data.size()));
    out += data;
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(out);
    return path;
}

} // namespace

// Runs clips through a real player with null outputs, on wav files written into a temporary
// directory. Playback therefore moves in real time and not with the fixture's clock, and a test
// has to wait for a clip's end.
class PlaybackStateTest : public ListsTest
{
protected:
    QTemporaryDir dir;
    PlaybackState *playback = nullptr;
    services::PlaybackService *service = nullptr;

    void SetUp() override
    {
        ListsTest::SetUp();
        loadChats({timed("a", 10), timed("b", 5)});
        playback = app->playback();
        services::PlaybackService::Options options;
        options.playerOptions = {{"ao", "null"}, {"vo", "null"}};
        playback->useService(std::make_unique<services::PlaybackService>(options));
        // Read back after the hand-over: useService takes the ownership, and this pointer just
        // borrows the service to look at what it plays.
        service = playback->service();
    }

    // The id also names the file, so two clips with the same id in one test would write over each
    // other.
    MessagePtr voice(const QString &id, int ms = 2000)
    {
        auto m = std::make_shared<model::Message>(message(id, 1, QString()));
        m->voice = model::VoiceData{};
        m->voice->path = writeWav(dir.filePath(id + ".wav"), ms);
        return m;
    }
    MessagePtr music(const QString &id, int ms = 2000)
    {
        auto m = std::make_shared<model::Message>(message(id, 1, QString()));
        model::MediaFile f;
        f.kind = QStringLiteral("audio");
        f.name = id + QStringLiteral(".wav");
        f.mime = QStringLiteral("audio/wav");
        f.path = writeWav(dir.filePath(f.name), ms);
        m->media = {f};
        return m;
    }
    // Gives the very message object the clip was started from, or null when nothing plays. The
    // tests compare addresses, so an equal copy of a message would not pass for it.
    const model::Message *playingOrigin() const
    {
        const auto now = service->nowPlaying();
        return now ? now->messageOrigin : nullptr;
    }
};

TEST_F(PlaybackStateTest, AdjacentClipsStepWithoutWrappingAndAClipThatEndsHandsOverToTheNext)
{
    auto text = std::make_shared<model::Message>(message("t", 1, "no clip"));
    // The text between v1 and m2 has no clip, so a step back from m2 has to pass over it. v3 lasts
    // 200 ms so that the test soon sees it end, while the others are long enough not to end by
    // themselves during the steps.
    const MessageList list{voice("v1"), text, music("m2"), voice("v3", 200), music("m4")};
    app->history()->setList("a", list);
    open("a");

    playback->playMusicFile(list[2], 0);
    EXPECT_EQ(playingOrigin(), list[2].get());
    EXPECT_EQ(service->nowPlaying()->title, "Chat a");
    playback->playAdjacentClip(-1);
    EXPECT_EQ(playingOrigin(), list[0].get()) << "from music back to the voice note before it";
    EXPECT_EQ(service->nowPlaying()->kind, services::PlaybackKind::Voice);
    playback->playAdjacentClip(-1);
    EXPECT_EQ(playingOrigin(), list[0].get()) << "no wrap at the start";

    playback->playMusicFile(list[4], 0);
    playback->playAdjacentClip(+1);
    EXPECT_EQ(playingOrigin(), list[4].get()) << "no wrap at the end";

    // The short voice note plays to its end and the music after it starts.
    playback->playVoiceMessage(list[3]);
    ASSERT_TRUE(spinUntil([&] { return playingOrigin() == list[4].get(); }));
    EXPECT_EQ(service->nowPlaying()->kind, services::PlaybackKind::Music);
    service->stop();
}

TEST_F(PlaybackStateTest, JumpToThePlayingMessageHereByPositionOrInItsOwnChat)
{
    MessageList list;
    for (int i = 0; i < 8; ++i)
        list.push_back(std::make_shared<model::Message>(message(QStringLiteral("x%1").arg(i), i + 1, "t")));
    auto local = voice("local");
    // Without an id the message can be named just by its place in the list: it sits in slot 7,
    // which gives the target idx:7.
    local->id.reset();
    list[7] = local;
    app->history()->setList("a", list);
    auto other = voice("w1");
    app->history()->setList("b", {other});
    open("a");

    playback->playVoiceMessage(local);
    playback->jumpToPlaybackMessage();
    EXPECT_EQ(app->jumps()->jumpTarget(), "idx:7");

    // A clip of another chat: that chat opens with the message as its target.
    playback->playVoiceMessage(other);
    // Stopped before the jump, so there is no current clip to lead to chat b and the open chat has
    // to stay a.
    service->stop();
    playback->jumpToPlaybackMessage();
    EXPECT_EQ(app->nav()->active(), "a") << "nothing plays: nothing happens";
    open("b");
    playback->playVoiceMessage(other);
    open("a");
    playback->jumpToPlaybackMessage();
    EXPECT_EQ(app->nav()->active(), "b");
    EXPECT_EQ(app->jumps()->jumpTarget(), "w1");

    // A profile's track is of no chat: the open chat stays (it once opened a chat "profile" that failed to load).
    open("a");
    app->ownProfile()->playProfileMusic(QStringLiteral("Море"), QStringLiteral("https://media.example/sea.mp3"));
    // The track becomes the current one some time after the call. Without this wait the jump could
    // meet an idle player and the test would show nothing about profile music.
    ASSERT_TRUE(spinUntil([&] { return service->nowPlaying() != nullptr; }));
    playback->jumpToPlaybackMessage();
    EXPECT_EQ(app->nav()->active(), "a");
    service->stop();
}

TEST_F(PlaybackStateTest, MusicWithoutAddressOrPathIsRefused)
{
    auto m = std::make_shared<model::Message>(message("n", 1, QString()));
    model::MediaFile f;
    f.kind = QStringLiteral("audio");
    f.mime = QStringLiteral("audio/mpeg");
    m->media = {f};
    app->history()->setList("a", {m});
    open("a");
    playback->playMusicFile(m, 0);
    EXPECT_FALSE(service->hasClip());
    EXPECT_EQ(app->toast(), "Файл недоступен");
    // The file has neither address nor path, so besides being refused when played it is left out
    // of the clips that can be stepped through.
    EXPECT_TRUE(playback->playableClips("a").empty());
}

TEST_F(PlaybackStateTest, EqualiserPresetsAreAppliedClampedAndSentAsALink)
{
    // The gains are 20, -30, 2, 3 and so on up to 11. The first two lie outside the range and come
    // back as 12 and -12, while band 9 keeps its 9.
    QList<double> gains;
    for (int i = 0; i < 12; ++i)
        gains << (i == 0 ? 20.0 : i == 1 ? -30.0 : double(i));
    playback->applyEqShare(gains);
    EXPECT_TRUE(service->eqEnabled());
    const auto applied = service->eqGains();
    EXPECT_EQ(applied[0], 12.0);
    EXPECT_EQ(applied[1], -12.0);
    EXPECT_EQ(applied[9], 9.0);
    EXPECT_EQ(app->toast(), "Эквалайзер применён");
    // A short list replaces the whole preset: band 2 held 2.0 from the list before and must drop
    // to 0 instead of keeping it.
    playback->applyEqShare({1, 2});
    EXPECT_TRUE(service->eqEnabled()) << "already on: stays on";
    EXPECT_EQ(service->eqGains()[2], 0.0) << "missing bands are 0";

    open("a");
    auto task = playback->shareEqPresetTask();
    QCoreApplication::processEvents();
    const MessageList *list = app->history()->list("a");
    ASSERT_TRUE(list && !list->empty());
    const MessagePtr sent = list->back();
    EXPECT_TRUE(sent->out);
    EXPECT_EQ(sent->text, service->eqShareText());
    // The link carries the preset applied last, {1, 2} with the rest at 0, and on=1 because the
    // equaliser is on.
    EXPECT_TRUE(sent->text->startsWith("talvik://eq?on=1&g=1.0,2.0,0.0"));
    EXPECT_EQ(sent->id, QStringLiteral("srv-100"));
    EXPECT_EQ(sent->seq, 100);
    EXPECT_EQ(app->chatList()->find("a")->prev, "Ты: Настройки эквалайзера");
    EXPECT_EQ(app->toast(), "Настройки эквалайзера отправлены");
}

// One share is one card for its sender, whichever comes first: the service's answer or the share's own copy from
// the live stream.
TEST_F(PlaybackStateTest, AnEqualiserShareShowsOnceWhenItsLiveCopyComesFirstOrLast)
{
    open("a");
    for (const bool echoFirst : {true, false}) {
        SCOPED_TRACE(echoFirst ? "echo before the answer" : "echo after the answer");
        // Taken before the share starts, so that the live copy can be given the id the service's
        // answer will bring. That shared id is what lets the two be recognised as one message.
        const QString id = QStringLiteral("srv-%1").arg(backend.nextSeq);
        // The answer waits for the gate, which leaves room to bring in the live copy first.
        backend.holdSends = true;
        auto task = playback->shareEqPresetTask();
        QCoreApplication::processEvents();
        model::Message echo = message(id, backend.nextSeq, service->eqShareText(), QStringLiteral("u1"));
        echo.out = true;
        if (echoFirst)
            app->live()->ingestRemote("a", echo);
        backend.gate.open();
        QCoreApplication::processEvents();
        if (!echoFirst)
            app->live()->ingestRemote("a", echo);
        // Counted by text and not by id, so a second card left under another id would be noticed
        // too.
        int cards = 0;
        for (const MessagePtr &m : *app->history()->list("a"))
            cards += m->text == service->eqShareText() ? 1 : 0;
        EXPECT_EQ(cards, 1);
        EXPECT_TRUE(app->history()->findById("a", id));
        // Both rounds share the same text, so the first round's card must go before the second one
        // counts.
        app->history()->setList("a", {});
    }
}
