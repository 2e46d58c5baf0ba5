/*
 * Tests the capture feature with fake devices and a clock moved by hand, so that no microphone,
 * camera or real waiting is needed. The pure rules (labels, levels, camera choice, zoom, bars,
 * tile maths) are checked as tables of input and expected output. The recorders, the record button
 * and the camera models are driven by coroutines: a test sets the fake's answers, calls the
 * controller, moves the clock in small steps and runs the event loop after each step, then reads
 * both the controller and the fake's counters. The fakes are owned by the object under test, and
 * the fixtures keep only plain pointers to them, valid until that object is destroyed or replaced.
 */
#include "state/AppStateFixture.h"

#include "features/capture/CaptureModels.h"
#include "features/capture/NotePainters.h"
#include "features/capture/NoteTiles.h"
#include "features/capture/RecordButton.h"
#include "features/capture/RecorderRules.h"
#include "features/capture/RoundInlinePreview.h"
#include "features/capture/VoiceRecorder.h"
#include "state/stores/MessageRowData.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {

using capture::VoiceRecorderController;
using Phase = VoiceRecorderController::Phase;

// A microphone that answers at once (or when its gate opens) and reports the level it is given.
class FakeMic : public capture::MicFacility
{
public:
    // These two flags are read at the moment of the call, so a test can flip them between two
    // starts of the same recorder and get first a refusal, then a success.
    bool permission = true;
    bool startOk = true;
    // With this set, start() stays suspended until the test opens the gate. That is how a test
    // gets a button release in between asking for the microphone and its answer.
    bool holdStart = false;
    SendGate gate;
    std::optional<QString> stopPath;
    // In dBFS, where 0 is full scale. The default of -20 becomes a bar level of (45 - 20) / 45 =
    // 0.5556 under the rule checked in LabelsLevelsAndWaveform.
    double level = -20;
    int starts = 0, stops = 0, discards = 0, pauses = 0;

    QCoro::Task<bool> hasPermission() override { co_return permission; }
    QCoro::Task<bool> start() override
    {
        // Counted before any waiting, so the counter shows that the microphone was asked for even
        // while the answer is still held back.
        ++starts;
        if (holdStart)
            co_await qCoro(&gate, &SendGate::opened);
        co_return startOk;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        ++stops;
        const std::optional<QString> path = stopPath; // a copy: the task would move the member out
        co_return path;
    }
    void discard() override { ++discards; }
    QCoro::Task<bool> pause() override
    {
        ++pauses;
        co_return true;
    }
    QCoro::Task<bool> resume() override { co_return true; }
    double levelDbfs() const override { return level; }
};

// Lets queued work run without real waiting. One handled event may resume a coroutine that queues
// the next, so a single pass may not reach the end of the chain; the fixed ten passes leave room
// for that and still end when something keeps posting events.
void settle()
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

TEST(RecorderRules, LabelsLevelsAndWaveform)
{
    // Minutes carry no leading zero but seconds do: 65 s is one minute and five seconds, shown as
    // 1:05.
    const std::pair<qint64, const char *> labels[] = {{0, "0:00"}, {7, "0:07"}, {65, "1:05"}, {600, "10:00"}};
    for (const auto &[s, text] : labels)
        EXPECT_EQ(capture::durationLabel(s), QString::fromLatin1(text));

    // The scale runs linearly from -45 dBFS (0) to 0 dBFS (1) and is clamped at both ends: -20
    // gives 25 / 45, while 3 would give 48 / 45 and is cut to 1. Silence may arrive as minus
    // infinity and a broken reading as NaN; both must give 0, since either would otherwise spread
    // into the bar heights.
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> levels[]
        = {{-inf, 0}, {std::nan(""), 0}, {-45, 0}, {-60, 0}, {-20, 25.0 / 45}, {0, 1}, {3, 1}};
    for (const auto &[db, level] : levels)
        EXPECT_NEAR(capture::levelFromDbfs(db), level, 1e-4) << db;

    // The result has 34 bars whatever the input length. No levels at all give a flat 0.18, which
    // differs from the floor of 0.12 that lifts quiet but real levels such as 0.01.
    EXPECT_EQ(capture::downsampleWave({}), QList<double>(34, 0.18));
    EXPECT_EQ(capture::downsampleWave({0.5}), QList<double>(34, 0.5));
    EXPECT_EQ(capture::downsampleWave({0.01}), QList<double>(34, 0.12));
    QList<double> ten;
    for (int i = 0; i < 10; ++i)
        ten << 0.05 * (i + 1) * 2; // 0.1 .. 1.0
    // Fewer levels than bars means that neighbouring bars repeat a level; nothing is interpolated.
    // Bar 0 covers level 0 alone, whose 0.1 is raised to the 0.12 floor, and bar 33 starts at 33 *
    // 10 / 34 = 9 in whole numbers, so it shows the last level, 1.0.
    const QList<double> bars = capture::downsampleWave(ten);
    ASSERT_EQ(bars.size(), 34);
    for (double bar : bars) {
        EXPECT_GE(bar, 0.12);
        EXPECT_TRUE(ten.contains(bar) || bar == 0.12);
    }
    EXPECT_DOUBLE_EQ(bars.back(), 1.0);
    // Bucket maxima of a long recording: bar i covers levels [i*n/34, ceil((i+1)*n/34)).
    QList<double> ramp;
    // With 68 levels each bar covers two. Bar 10 starts at 10 * 68 / 34 = 20 and ends before 22,
    // so it takes the larger of levels 20 and 21, which is 21 / 68.
    for (int i = 0; i < 68; ++i)
        ramp << i / 68.0;
    EXPECT_DOUBLE_EQ(capture::downsampleWave(ramp).at(10), 21 / 68.0);
}

TEST(RecorderRules, ShapesCamerasPreviewAndZoom)
{
    // Ids are matched with their letter case, and an unknown or empty id falls back to the circle,
    // so a caller gets a usable shape for any of these strings.
    EXPECT_EQ(capture::shapeById(QStringLiteral("square")).id, QStringLiteral("square"));
    for (const char *other : {"SQUARE", "", "hexagon"})
        EXPECT_EQ(capture::shapeById(QString::fromLatin1(other)).id, QStringLiteral("circle"));
    // The corner radius scales with the side: half of it for the circle (84 gives 42) and 0.24 of
    // it for the square (84 gives 20.16, 280 gives 67.2). The same shape therefore looks alike at
    // tile size and at recorder size.
    EXPECT_DOUBLE_EQ(capture::shapeById(QStringLiteral("circle")).radius(84), 42);
    EXPECT_DOUBLE_EQ(capture::shapeById(QStringLiteral("square")).radius(84), 20.16);
    EXPECT_DOUBLE_EQ(capture::shapeById(QStringLiteral("square")).radius(280), 67.2);
    // Stepping wraps round in both directions. A step of -1 from the circle must come out at the
    // square, where a plain remainder of a negative index would fall outside the list.
    EXPECT_EQ(capture::RecorderRules::shapeAt(QStringLiteral("circle"), 1), QStringLiteral("square"));
    EXPECT_EQ(capture::RecorderRules::shapeAt(QStringLiteral("circle"), -1), QStringLiteral("square"));
    EXPECT_EQ(capture::RecorderRules::shapeAt(QStringLiteral("square"), 1), QStringLiteral("circle"));

    using F = capture::LensFacing;
    // The result is an index into the list: the first camera with the wanted facing, else 0, so
    // that some camera opens even when none matches. Only an empty list gives -1, which callers
    // must test before using the index.
    EXPECT_EQ(capture::firstCamera({}, F::Front), -1);
    EXPECT_EQ(capture::firstCamera({F::Unknown, F::Unknown}, F::Front), 0); // Linux cameras do not say
    EXPECT_EQ(capture::firstCamera({F::Back, F::Front}, F::Front), 1);
    EXPECT_EQ(capture::firstCamera({F::Front, F::Back, F::Back}, F::Back), 1);
    EXPECT_EQ(capture::firstCamera({F::Front}, F::Back), 0);

    // The width of the box is kept and the height follows the camera picture: 900 * 720 / 1280 =
    // 506.25. With the flag set the picture's sides swap, so 500 wide becomes 500 * 1280 / 720 =
    // 888.9 high. An empty picture size, as before a camera has reported one, must not lead to a
    // division by zero; the box size comes back instead.
    const QSizeF land = capture::previewLaidOutSize({900, 600}, false, {1280, 720});
    EXPECT_DOUBLE_EQ(land.width(), 900);
    EXPECT_DOUBLE_EQ(land.height(), 506.25);
    EXPECT_NEAR(capture::previewLaidOutSize({500, 900}, true, {1280, 720}).height(), 888.9, 0.05);
    EXPECT_EQ(capture::previewLaidOutSize({300, 200}, false, {}), QSizeF(300, 200));
    EXPECT_DOUBLE_EQ(capture::previewLaidOutSize({300, 200}, false, {}, 1.5).height(), 200);

    const QString denied = QStringLiteral(
        "Доступ к камере запрещён. Разрешите его в настройках сайта — значок замка в адресной строке.");
    // Matching on AccessDenied depends on letter case: "accessdenied" gets the same general text
    // as "Busy". The permission wording is recognised in capitals with other text after it.
    EXPECT_EQ(capture::cameraErrorText(QStringLiteral("CameraAccessDenied")), denied);
    EXPECT_EQ(capture::cameraErrorText(QStringLiteral("PERMISSION_refused")), denied);
    EXPECT_EQ(capture::cameraErrorText(QStringLiteral("accessdenied")),
        QStringLiteral("Не удалось получить доступ к камере."));
    EXPECT_EQ(capture::cameraErrorText(QStringLiteral("Busy")), QStringLiteral("Не удалось получить доступ к камере."));

    struct Zoom
    {
        double min, max, zoom;
        bool usable;
        double target, visual;
    };
    // A requested zoom is split in two: the part the camera is asked for and the scale applied to
    // the picture for the rest, so that target * visual equals the request. With a range of 1 to 2
    // and a request for 3, the camera does 2 and the picture is scaled by 1.5. An unusable range
    // leaves the camera at 1 and the scaling does all the work. A request of 0.5 also keeps the
    // camera at 1, although the range would allow 0.5.
    const Zoom zooms[] = {
        {1, 10, 2.5, true, 2.5, 1.0},
        {1, 2, 3, true, 2, 1.5},
        {1, 20, 2, false, 1, 2},
        {0.5, 8, 0.5, true, 1, 0.5},
        {0.05, 4, 2, false, 1, 2},
        {2, 2, 2, false, 1, 2},
    };
    for (const Zoom &z : zooms) {
        const capture::CameraZoom range = capture::acceptZoomRange(z.min, z.max);
        EXPECT_EQ(range.usable, z.usable) << z.min << ".." << z.max;
        const double target = capture::cameraZoomTarget(z.zoom, range);
        EXPECT_DOUBLE_EQ(target, z.target);
        EXPECT_DOUBLE_EQ(capture::visualScale(z.zoom, target), z.visual);
    }
    // The pinch factor multiplies the zoom at the start of the gesture, and the product is held
    // within 1 to 3: 1 * 4 is cut to 3, and 2 * 0.1 = 0.2 is raised to 1.
    EXPECT_DOUBLE_EQ(capture::pinchZoom(1, 4), 3.0);
    EXPECT_DOUBLE_EQ(capture::pinchZoom(2, 0.1), 1.0);
}

TEST(NotePainters, LiveAndBubbleBars)
{
    // Twenty levels still fit into 100 px, so the bars are laid out from the left, oldest first.
    // The newest is drawn at 0.3 of its full height at the start of its step: 0.5 * 26 * 0.3 = 3.9
    // px.
    QList<double> levels(20, 0.5);
    auto fit = capture::liveWaveBars(levels, 0.0, 100, 30);
    ASSERT_EQ(fit.size(), 20u);
    EXPECT_DOUBLE_EQ(fit.front().rect.x(), 2);
    EXPECT_NEAR(fit.back().rect.height(), 0.5 * 26 * 0.3, 1e-9); // the newest bar grows in
    // One level more and the layout switches to scrolling, which also turns the order round: the
    // front of the list is now the newest bar, at the right edge. Code that indexes the result
    // must know which of the two layouts it got. The full height for level 1 is 26 px of the 30
    // given.
    levels << 1.0;
    auto scroll = capture::liveWaveBars(levels, 0.0, 100, 30);
    EXPECT_DOUBLE_EQ(scroll.front().rect.x(), 98); // newest at the right edge
    EXPECT_DOUBLE_EQ(scroll.front().rect.height(), 26);
    EXPECT_LT(scroll.back().alpha, 1.0); // fading near the left edge
    EXPECT_LE(scroll.size(), 22u);

    // Half way through 34 bars, the first 17 (0 to 16) count as played.
    const auto bubble = capture::bubbleWaveBars(QList<double>(34, 0.5), 0.5, 20);
    for (int i = 0; i < 34; ++i)
        EXPECT_EQ(bubble[size_t(i)].played, i <= 16) << i;
    // A silent level still draws a bar 3 px high, so a quiet note doesn't show gaps.
    EXPECT_DOUBLE_EQ(capture::bubbleWaveBars({0.0}, 0, 20).front().rect.height(), 3);
}

TEST(NoteTiles, VoiceAndRoundTileRules)
{
    // A note without a stored waveform gets a built-in one of 22 samples, scaled so that its peak
    // is 1.
    const QList<double> builtIn = capture::voiceTileSamples({});
    EXPECT_EQ(builtIn.size(), 22);
    EXPECT_DOUBLE_EQ(*std::max_element(builtIn.begin(), builtIn.end()), 1.0);
    // Each sample takes 5 px, so 22 samples need 110 and 5 need 25. In a window 200 wide, 34
    // samples would need 170 and are limited to 40, while the 25 px of the short note stay below
    // that limit and are kept.
    EXPECT_DOUBLE_EQ(capture::voiceWaveWidth(22, 1200), 110);
    EXPECT_DOUBLE_EQ(capture::voiceWaveWidth(34, 200), 40); // a narrow window keeps 40 px
    EXPECT_DOUBLE_EQ(capture::voiceWaveWidth(5, 200), 25);

    // Seeking works only on the clip that is playing.
    EXPECT_FALSE(capture::voiceSeekFraction(false, 50, 100));
    // The position is divided by the width and clamped to 0..1, so a drag beyond the right edge
    // (150 of 100) seeks to the end. The result is empty for a clip that isn't playing; it may be
    // dereferenced here because the first argument is true.
    EXPECT_DOUBLE_EQ(*capture::voiceSeekFraction(true, 0, 100), 0);
    EXPECT_DOUBLE_EQ(*capture::voiceSeekFraction(true, 150, 100), 1);
    EXPECT_DOUBLE_EQ(*capture::voiceSeekFraction(true, 25, 100), 0.25);

    EXPECT_TRUE(capture::voiceTranscriptButton(QStringLiteral("/tmp/v.m4a"), {}));
    EXPECT_TRUE(capture::voiceTranscriptButton({}, QStringLiteral("/media/v.m4a")));
    EXPECT_FALSE(capture::voiceTranscriptButton({}, {}));

    // While playing, the label counts down from length minus position: 66000 - 1000 ms is 1:05.
    // The stored label is used when the clip isn't playing or its length is still 0. Lengths
    // beyond the format are capped: 7,000,000 ms would be 116:40 and shows 99:59.
    EXPECT_EQ(capture::roundTimeLeft(true, 1000, 66000, QStringLiteral("1:06")), QStringLiteral("1:05"));
    EXPECT_EQ(capture::roundTimeLeft(false, 1000, 66000, QStringLiteral("1:06")), QStringLiteral("1:06"));
    EXPECT_EQ(capture::roundTimeLeft(true, 0, 0, QStringLiteral("0:07")), QStringLiteral("0:07"));
    EXPECT_EQ(capture::roundTimeLeft(true, 0, 7'000'000, {}), QStringLiteral("99:59"));
    // The fraction is the angle round the centre of the tile, here (95, 95), clockwise from the
    // top: the top edge is 0, the right edge a quarter and the left edge three quarters.
    EXPECT_DOUBLE_EQ(capture::roundScrubFraction({95, 0}), 0);
    EXPECT_DOUBLE_EQ(capture::roundScrubFraction({190, 95}), 0.25);
    EXPECT_DOUBLE_EQ(capture::roundScrubFraction({0, 95}), 0.75);
}

TEST(NoteTiles, AtMostFourLivePreviewsWithAFifoLine)
{
    capture::RoundPreviewPool pool;
    QSignalSpy granted(&pool, &capture::RoundPreviewPool::granted);
    for (const char *key : {"a", "b", "c", "d"})
        EXPECT_TRUE(pool.acquire(QString::fromLatin1(key)));
    EXPECT_FALSE(pool.acquire(QStringLiteral("e")));
    EXPECT_FALSE(pool.acquire(QStringLiteral("f")));
    EXPECT_FALSE(pool.acquire(QStringLiteral("e"))); // listed once
    // acquire() returning false isn't a final refusal: the key stays in line and is told through
    // granted() later. Asking again while waiting must not add a second entry, or one tile would
    // be given two places.
    EXPECT_EQ(pool.waitingCount(), 2);
    EXPECT_TRUE(pool.acquire(QStringLiteral("a"))); // already live
    pool.release(QStringLiteral("f")); // a waiting tile that goes away leaves the line
    EXPECT_EQ(pool.waitingCount(), 1);
    // The freed place passes to "e", which has been waiting longest, within release() itself. The
    // live count therefore stays at 4, and the new holder learns of it from the signal, not from a
    // return value.
    pool.release(QStringLiteral("b"));
    ASSERT_EQ(granted.count(), 1);
    EXPECT_EQ(granted.at(0).at(0).toString(), QStringLiteral("e"));
    EXPECT_TRUE(pool.isLive(QStringLiteral("e")));
    EXPECT_EQ(pool.liveCount(), 4);
    // Nobody waits any more ("f" has left the line), so the place simply becomes free and no
    // signal is sent.
    pool.release(QStringLiteral("c"));
    EXPECT_EQ(pool.liveCount(), 3);
    EXPECT_EQ(granted.count(), 1);
}

// Round tiles over a real application state: each plays its own muted preview while places last.
class RoundPreviewTest : public AppStateTest
{
protected:
    // Builds a round note with its message and row data. Passing no path gives a note whose video
    // isn't on disk yet, which is the case that must not take up a preview place.
    std::unique_ptr<capture::NoteTileView> tile(const QString &id, std::optional<QString> path)
    {
        auto m = std::make_shared<model::Message>();
        m->id = id;
        model::CircleVideo circle;
        circle.dur = QStringLiteral("0:02");
        circle.path = std::move(path);
        m->circle = circle;
        state::MessageRowData data;
        data.message = m;
        auto note = std::make_unique<capture::NoteTileView>();
        note->setAppObject(app.get());
        note->setRowData(QVariant::fromValue(data));
        return note;
    }
};

TEST_F(RoundPreviewTest, FourTilesPlayTheNextWaitsAndTakesAFreedPlace)
{
    // The order of declaration matters: locals are destroyed in reverse, so the previews go first,
    // while the notes and the pool whose plain pointers they were given still exist.
    capture::RoundPreviewPool pool;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<capture::NoteTileView>> notes;
    std::vector<std::unique_ptr<capture::RoundInlinePreview>> previews;
    for (int i = 0; i < 6; ++i) {
        // The last note has no file: it never asks for a place.
        notes.push_back(tile(QStringLiteral("r%1").arg(i),
            i < 5 ? std::optional<QString>(dir.filePath(QStringLiteral("r%1.mp4").arg(i))) : std::nullopt));
        previews.push_back(std::make_unique<capture::RoundInlinePreview>());
        previews.back()->setNote(notes.back().get());
        previews.back()->setPool(&pool);
    }
    QCoreApplication::processEvents();
    // A slot whose preview has been destroyed stays in the vector as a null pointer, so the count
    // has to check for it.
    const auto liveCount
        = [&] { return std::count_if(previews.begin(), previews.end(), [](const auto &p) { return p && p->live(); }); };
    EXPECT_EQ(liveCount(), 4);
    EXPECT_EQ(pool.waitingCount(), 1);
    EXPECT_FALSE(previews[4]->live());
    EXPECT_FALSE(previews[5]->live());
    EXPECT_TRUE(previews[0]->outputObject());

    // A tile scrolled away gives its place to the one waiting.
    previews[1].reset();
    // No event loop pass lies between the destruction and this check: the handover happens inside
    // the destructor's release, so a scrolled-away tile doesn't leave the place idle for a moment.
    EXPECT_TRUE(previews[4]->live());
    EXPECT_EQ(liveCount(), 4);
    EXPECT_EQ(pool.waitingCount(), 0);
    previews.clear();
    EXPECT_EQ(pool.liveCount(), 0) << "every place given back";
}

class VoiceRecorderTest : public ::testing::Test
{
protected:
    util::ManualClock clock;
    // Owned by the recorder once it is moved in below; this pointer is for setting answers and
    // reading counters while the recorder lives.
    FakeMic *mic = nullptr;
    std::unique_ptr<VoiceRecorderController> rec;

    void SetUp() override
    {
        auto m = std::make_unique<FakeMic>();
        mic = m.get();
        mic->stopPath = QStringLiteral("/rec/v.m4a");
        rec = std::make_unique<VoiceRecorderController>(std::move(m), &clock);
    }
    // Moves time in steps of 10 ms and settles after each. One big jump would let the timers see
    // only the final time, and the coroutines they wake would run too late. The last step may be
    // shorter: 65 ms ends with a step of 5.
    void advance(qint64 ms)
    {
        for (qint64 t = 0; t < ms; t += 10) {
            clock.advance(std::min<qint64>(10, ms - t));
            settle();
        }
    }
    // Runs stop() to its end and returns its result. It can't block on the task, since a kept
    // recording waits for a tail on the manual clock, and only the test moves that clock. A
    // discard, or a stop while idle, finishes during settle(), so the clock then stays where it
    // was.
    std::optional<capture::VoiceResult> stopNow(bool discard)
    {
        std::optional<capture::VoiceResult> out;
        bool done = false;
        // The coroutine reads its captures from the closure, so the closure must outlive it.
        auto body = [&]() -> QCoro::Task<> {
            out = co_await rec->stop(discard);
            done = true;
        };
        auto task = body();
        settle();
        if (!done)
            advance(VoiceRecorderController::kTailMs);
        EXPECT_TRUE(done);
        return out;
    }
};

TEST_F(VoiceRecorderTest, LabelsTailAndDiscard)
{
    struct Case
    {
        qint64 ms;
        const char *label;
    };
    // Whole seconds are cut off, not rounded, but a recording is shown as at least one second: 0.4
    // s gives 0:01. The second case also proves that the tail isn't counted: 61.9 s plus 0.18 s is
    // 62.08 s, which would read 1:02.
    for (const Case &c : {Case{400, "0:01"}, Case{61900, "1:01"}}) {
        ASSERT_TRUE(QCoro::waitFor(rec->start()));
        EXPECT_EQ(rec->phase(), Phase::Recording);
        advance(c.ms);
        bool done = false;
        std::optional<capture::VoiceResult> result;
        auto body = [&]() -> QCoro::Task<> {
            result = co_await rec->stop(false);
            done = true;
        };
        auto task = body();
        settle();
        EXPECT_FALSE(done); // the 180 ms tail
        EXPECT_NE(rec->phase(), Phase::Idle); // a start during the tail is refused
        EXPECT_FALSE(QCoro::waitFor(rec->start()));
        advance(180);
        ASSERT_TRUE(done);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->dur, QString::fromLatin1(c.label));
        EXPECT_EQ(result->path, QStringLiteral("/rec/v.m4a"));
        EXPECT_EQ(result->wave.size(), 34);
        EXPECT_EQ(rec->phase(), Phase::Idle);
    }

    ASSERT_TRUE(QCoro::waitFor(rec->start()));
    advance(1000);
    bool done = false;
    auto body = [&]() -> QCoro::Task<> {
        EXPECT_FALSE(co_await rec->stop(true));
        done = true;
    };
    auto task = body();
    settle();
    EXPECT_TRUE(done); // no tail for a discard
    EXPECT_EQ(mic->discards, 1);

    // Stopping while idle must be harmless: no result, and no change signal that would make a view
    // update for nothing.
    QSignalSpy changed(rec.get(), &VoiceRecorderController::changed);
    EXPECT_FALSE(stopNow(false));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(VoiceRecorderTest, LevelsEvery70MsAndPausedTimeExcluded)
{
    // Two ways to fail, permission refused and the microphone not starting. Each must leave the
    // recorder idle, since the third start below is made on the same object and has to succeed.
    mic->permission = false;
    EXPECT_FALSE(QCoro::waitFor(rec->start()));
    EXPECT_EQ(rec->phase(), Phase::Idle);
    mic->permission = true;
    mic->startOk = false;
    EXPECT_FALSE(QCoro::waitFor(rec->start()));
    mic->startOk = true;

    ASSERT_TRUE(QCoro::waitFor(rec->start()));
    // The level is sampled when the 70 ms tick fires, so each value is set before its own
    // interval: the three ticks read silence, -20 and 3, stored as 0, 0.5556 and 1.
    mic->level = -std::numeric_limits<double>::infinity();
    advance(70);
    mic->level = -20;
    advance(70);
    mic->level = 3;
    advance(70);
    ASSERT_EQ(rec->levels().size(), 3);
    EXPECT_DOUBLE_EQ(rec->levels()[0], 0);
    EXPECT_NEAR(rec->levels()[1], 0.5556, 1e-4);
    EXPECT_DOUBLE_EQ(rec->levels()[2], 1);

    QCoro::waitFor(rec->pause()); // not locked: nothing
    EXPECT_FALSE(rec->paused());
    EXPECT_EQ(mic->pauses, 0);
    rec->lock();
    EXPECT_EQ(rec->phase(), Phase::Locked);
    // The three samples above used 210 ms, so this brings the recorded time to exactly 10 s.
    advance(10000 - 210);
    EXPECT_EQ(rec->durLabel(), QStringLiteral("0:10"));
    QCoro::waitFor(rec->pause());
    EXPECT_TRUE(rec->paused());
    const auto levelsBefore = rec->levels().size();
    // Five seconds pass with the clock running but the recording paused. If they counted, the
    // label after the two further seconds would be 0:17 and not 0:12, and flat bars would appear
    // in the waveform.
    advance(5000);
    EXPECT_EQ(rec->durLabel(), QStringLiteral("0:10"));
    EXPECT_EQ(rec->levels().size(), levelsBefore);
    QCoro::waitFor(rec->resume());
    advance(2000);
    EXPECT_EQ(rec->durLabel(), QStringLiteral("0:12"));
    EXPECT_EQ(stopNow(false)->dur, QStringLiteral("0:12"));
}

// Takes every upload and send at once.
class AcceptingNotes : public state::NoteBackend
{
public:
    QCoro::Task<services::Result<QString>> uploadFile(QString, QString) override
    {
        co_return services::Result<QString>::success(QStringLiteral("/media/n.m4a"));
    }
    QCoro::Task<services::Result<model::Message>> sendNote(QString, std::optional<model::ReplyQuote>,
        std::optional<model::VoiceData> voice, std::optional<model::CircleVideo>) override
    {
        model::Message m;
        // Each accepted note gets an id of its own, n1, n2 and so on, so that several notes sent
        // in one test stay separate rows.
        m.id = QStringLiteral("n%1").arg(++sent);
        // Only the voice part is carried into the answer, which is enough for the button tests, as
        // the notes they send are voice notes.
        m.voice = voice;
        co_return services::Result<model::Message>::success(m);
    }
    QString absoluteUploadUrl(const QString &path) const override { return path; }
    int sent = 0;
};

// The record button over a real application state: toasts, the sent note and the chat actions are its own.
class RecordButtonTest : public AppStateTest
{
protected:
    AcceptingNotes notesBackend;
    FakeMic *mic = nullptr;
    std::unique_ptr<capture::RecordButtonController> button;
    QTemporaryDir dir;

    void SetUp() override
    {
        AppStateTest::SetUp();
        loadChats({chat(QStringLiteral("c1"), QStringLiteral("u2"))});
        open(QStringLiteral("c1"));
        auto m = std::make_unique<FakeMic>();
        mic = m.get();
        // The microphone hands back the path of a file that really exists, so code that opens or
        // checks the recording before sending finds something there.
        QFile file(dir.filePath(QStringLiteral("v.m4a")));
        file.open(QIODevice::WriteOnly);
        file.write("aac");
        mic->stopPath = file.fileName();
        // The recorder and the button share one clock, so the hold time, the tail and the toast
        // all move together when a test advances it. Ownership runs from the button to the
        // recorder to the microphone.
        auto rec = std::make_unique<VoiceRecorderController>(std::move(m), &clock);
        button = std::make_unique<capture::RecordButtonController>(std::move(rec), &clock);
        button->setAppState(app.get());
        app->notes()->setBackend(&notesBackend);
    }
    void TearDown() override
    {
        // The button was given a plain pointer to the application state, so it has to go before
        // the base class tears its fixture down.
        button.reset();
        AppStateTest::TearDown();
    }
    void advance(qint64 ms)
    {
        for (qint64 t = 0; t < ms; t += 10) {
            clock.advance(std::min<qint64>(10, ms - t));
            settle();
        }
    }
    // Counts the log entries for this chat and action, so voice and video announcements can be
    // told apart.
    int typing(const QString &action) const
    {
        return int(backend.calls.count(QStringLiteral("sendTyping c1 ") + action));
    }
    Phase phase() const { return button->recorder()->phase(); }
};

TEST_F(RecordButtonTest, ReleaseTable)
{
    const QPointF origin(500, 500);
    struct Case
    {
        const char *name;
        qint64 holdMs;
        QPointF moveBy;
        bool sent;
        const char *toast;
    };
    // The cancel threshold lies between 40 and 43 px to the left, and the two cases sit on either
    // side of it. A release past it drops the recording without a toast, because the user was
    // shown the hint; a release that is too early gets one.
    const Case cases[] = {
        {"held a second and released in place", 1000, {}, true, ""},
        {"released before 500 ms of recording", 300, {}, false, "Удерживайте, чтобы записать"},
        {"released with the cancel hint showing (43 px left)", 1000, {-43, 0}, false, ""},
        {"released 40 px left: no hint yet", 1000, {-40, 0}, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share one application state. A toast lasts longer than a case's final wait and
        // sent notes pile up, so the toast is cleared and the rows are compared with a count taken
        // now.
        app->clearToast();
        const int before = rowCountOf(QStringLiteral("c1"));
        button->press(origin);
        advance(c.holdMs);
        EXPECT_EQ(phase(), Phase::Recording);
        if (!c.moveBy.isNull()) {
            button->move(origin + c.moveBy);
            EXPECT_EQ(button->cancelHint(), c.moveBy.x() <= -43);
        }
        button->release(true);
        // Longer than the 180 ms tail, so a kept recording has been finished and sent by the time
        // the checks run.
        advance(200);
        EXPECT_EQ(phase(), Phase::Idle);
        EXPECT_EQ(rowCountOf(QStringLiteral("c1")), before + (c.sent ? 1 : 0));
        EXPECT_EQ(app->toast(), QString::fromUtf8(c.toast));
    }
    // The hint stays 2.4 s.
    button->press(origin);
    // The toast must be up from the moment of release: 2300 + 100 ms is exactly its 2.4 s. Had it
    // waited for the 180 ms tail, it would still be showing at the last check.
    advance(300);
    button->release(true);
    advance(2300);
    EXPECT_FALSE(app->toast().isEmpty());
    advance(100);
    EXPECT_TRUE(app->toast().isEmpty());
}

TEST_F(RecordButtonTest, DragLocksBeforeCancelling)
{
    const QPointF origin(500, 500);
    button->press(origin);
    advance(600);
    // Progress is the upward distance over the 70 px needed to lock: 35 / 70 = 0.5. The 30 px to
    // the left are still too few to cancel.
    button->move(origin + QPointF(-30, -35));
    EXPECT_TRUE(button->lockRailShown());
    EXPECT_DOUBLE_EQ(button->lockRailProgress(), 0.5);
    button->move(origin + QPointF(-100, -80)); // both limits: locks
    EXPECT_EQ(phase(), Phase::Locked);
    EXPECT_FALSE(button->lockRailShown());
    button->release(false); // a locked recording ignores the release
    advance(300);
    EXPECT_EQ(phase(), Phase::Locked);
    button->sendLocked();
    advance(300);
    EXPECT_EQ(phase(), Phase::Idle);
    EXPECT_EQ(mic->stops, 1);

    button->press(origin);
    advance(600);
    // Far enough left, the recording is thrown away during the move itself. The release that
    // follows must then do nothing, which the unchanged stop count shows; otherwise a discarded
    // note could still be sent.
    button->move(origin + QPointF(-95, 0)); // discarded before release
    advance(10);
    EXPECT_EQ(phase(), Phase::Idle);
    EXPECT_EQ(mic->discards, 1);
    button->release(true);
    EXPECT_EQ(mic->stops, 1);

    button->press(origin);
    advance(600);
    // Losing the pointer discards a voice recording. A round note in the same situation locks
    // instead, as RoundHoldReleaseInsideOutsideOrLost shows.
    button->pointerCancel();
    advance(10);
    EXPECT_EQ(mic->discards, 2);
}

TEST_F(RecordButtonTest, TapSwitchesModeAndLateStartDiscards)
{
    // A press shorter than the hold delay is a tap. At 200 ms the microphone hasn't been touched,
    // so switching the mode doesn't start a recording. The second tap returns to voice mode, which
    // the rest of the test relies on.
    button->press({10, 10});
    advance(200);
    button->release(true);
    EXPECT_TRUE(button->circleMode());
    EXPECT_EQ(mic->starts, 0);
    button->press({10, 10});
    advance(100);
    button->release(true);
    EXPECT_FALSE(button->circleMode());

    // The microphone is still starting when the button is let go.
    mic->holdStart = true;
    button->press({10, 10});
    // Past the hold delay, so start() has been called and is waiting at the gate. The release
    // comes before the microphone answers; when it does answer, the recording must be discarded at
    // once, or it would go on with no finger on the button.
    advance(270);
    button->release(true);
    mic->gate.open();
    advance(200);
    EXPECT_EQ(phase(), Phase::Idle);
    EXPECT_EQ(mic->discards, 1);
    EXPECT_EQ(app->toast(), QStringLiteral("Удерживайте, чтобы записать"));
    mic->holdStart = false;

    mic->permission = false;
    button->press({10, 10});
    advance(300);
    EXPECT_EQ(app->toast(), QStringLiteral("Нет доступа к микрофону"));
    button->release(true);
}

TEST_F(RecordButtonTest, ChatActionsRepeatEvery2sWhileRecording)
{
    // The first action goes out as soon as the hold begins, and the 4 s that follow add two more
    // at 2 s intervals, which makes 3.
    button->press({10, 10});
    advance(260);
    EXPECT_EQ(typing(QStringLiteral("record_voice")), 1);
    advance(4000);
    EXPECT_EQ(typing(QStringLiteral("record_voice")), 3);
    button->release(true);
    // Lets the tail run out first, so that the next 4 s cover only the time after the recording
    // has ended.
    advance(200);
    advance(4000);
    EXPECT_EQ(typing(QStringLiteral("record_voice")), 3); // stopped with the recording

    // A round-note hold announces "record_video" until its recorder closes.
    button->press({10, 10});
    button->release(true); // a tap: video mode
    ASSERT_TRUE(button->circleMode());
    QSignalSpy holds(button.get(), &capture::RecordButtonController::circleHoldStarted);
    button->press({10, 10});
    advance(260);
    ASSERT_EQ(holds.count(), 1);
    // One action at the start of the hold and one after 2 s make 2. The button can't see the end
    // of a round recording by itself, so the repeats go on until circleClosed() is called.
    advance(2000);
    EXPECT_EQ(typing(QStringLiteral("record_video")), 2);
    button->circleClosed();
    advance(4000);
    EXPECT_EQ(typing(QStringLiteral("record_video")), 2);
}

TEST_F(RecordButtonTest, RoundHoldReleaseInsideOutsideOrLost)
{
    struct Case
    {
        const char *name;
        int end; // 0 release inside, 1 release outside, 2 pointer lost, 3 dragged up to the lock
        bool finished, cancelled, locked;
    };
    const Case cases[] = {
        {"released over the composer", 0, true, false, false},
        {"released over the message list", 1, false, true, false},
        {"pointer lost", 2, false, false, true},
        {"dragged 70 px up", 3, false, false, true},
    };
    button->release(true); // video mode
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        button->press({100, 100});
        advance(300);
        // The controller belongs to the current hold, so it is fetched again for each case and
        // read before circleClosed() ends that hold.
        capture::CircleHoldController *hold = button->circle();
        ASSERT_TRUE(hold);
        switch (c.end) {
        case 0:
            button->release(true);
            break;
        case 1:
            button->release(false);
            break;
        case 2:
            button->pointerCancel();
            break;
        case 3:
            // From y = 100 to 30 is the 70 px that lock. After that the release outside is
            // ignored, so the hold is neither finished nor cancelled.
            button->move({60, 30}); // the leftward distance does not matter
            button->release(false);
            break;
        }
        EXPECT_EQ(hold->finished(), c.finished);
        EXPECT_EQ(hold->cancelled(), c.cancelled);
        EXPECT_EQ(hold->locked(), c.locked);
        button->circleClosed();
    }
    // An empty composer rectangle accepts any point, so a release isn't taken for a cancel before
    // the layout is known.
    EXPECT_TRUE(capture::RecordButtonController::insideComposer({5, 5}, {}));
    EXPECT_FALSE(capture::RecordButtonController::insideComposer({5, 5}, {10, 10, 100, 50}));
}

// A camera list and recorder that answers at once, writing a small file for the note.
class FakeCameras : public capture::CameraFacility
{
public:
    QList<capture::CameraInfo> list = {{QStringLiteral("A"), capture::LensFacing::Unknown}};
    // When set, open() throws a CameraError with this text. The exception leaves through the task
    // and reaches the model where it awaits the call; the fake then stays closed.
    std::optional<QString> openError;
    bool open_ = false, recording_ = false;
    int opened = -1, closes = 0, discards = 0, pictures = 0;
    QString file;
    bool holdPicture = false;
    SendGate pictureGate;
    capture::CameraZoom zoom;

    QCoro::Task<QList<capture::CameraInfo>> cameras() override
    {
        const QList<capture::CameraInfo> copy = list;
        co_return copy;
    }
    QCoro::Task<> open(int index, bool) override
    {
        if (openError)
            throw capture::CameraError(*openError);
        opened = index;
        open_ = true;
        co_return;
    }
    bool isOpen() const override { return open_; }
    QCoro::Task<bool> startRecording() override
    {
        // Puts a real file on disk, so that a test can tell a discarded recording from a kept one
        // by whether the file is still there.
        recording_ = true;
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("mp4");
        co_return true;
    }
    bool recording() const override { return recording_; }
    QCoro::Task<std::optional<QString>> stopRecording() override
    {
        recording_ = false;
        const QString path = file; // a copy: the task would move the member out
        co_return path;
    }
    void discardRecording() override
    {
        // Counts and deletes only while a recording runs, so a discard after a normal stop leaves
        // the finished file alone.
        if (recording_) {
            ++discards;
            QFile::remove(file);
        }
        recording_ = false;
    }
    bool pauseRecording() override { return true; }
    bool resumeRecording() override { return true; }
    // Leaves the recording flag untouched. If it is false after a switch, the model itself must
    // have stopped the recording.
    QCoro::Task<bool> switchTo(int index) override
    {
        opened = index;
        co_return true;
    }
    capture::CameraZoom zoomRange() const override { return zoom; }
    QCoro::Task<bool> setZoom(double) override { co_return true; }
    QCoro::Task<std::optional<QByteArray>> takePicture() override
    {
        ++pictures;
        if (holdPicture)
            co_await qCoro(&pictureGate, &SendGate::opened);
        // The hex escape ends at "j", which isn't a hex digit, so the string starts with exactly
        // the two bytes that ExactlyOneResult looks for.
        co_return QByteArray("\xFF\xD8jpeg");
    }
    QSizeF previewSize() const override { return {1280, 720}; }
    QImage lastFrame() const override { return picture; }
    void close() override
    {
        ++closes;
        open_ = false;
        picture = {};
    }
    // The open camera's next picture.
    void deliver()
    {
        // The picture is stored before the signal goes out, since a listener may ask for
        // lastFrame() from within it.
        picture = QImage(16, 9, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        emit frameChanged();
    }
    QImage picture;
};

class CircleRecorderTest : public AppStateTest
{
protected:
    FakeCameras *cams = nullptr;
    std::unique_ptr<capture::CircleRecorderModel> model;
    std::unique_ptr<capture::CircleHoldController> hold;
    QTemporaryDir dir;
    QSignalSpy *closed = nullptr;

    void SetUp() override
    {
        AppStateTest::SetUp();
        loadChats({chat(QStringLiteral("c1"), QStringLiteral("u2"))});
        open(QStringLiteral("c1"));
        make();
    }
    // Can be called again within a test to start afresh. Replacing the model first destroys the
    // old one while its hold controller still exists; the controller is replaced after that. The
    // spy comes last because it has to watch the new model, and its count starts at 0 again.
    void make()
    {
        auto c = std::make_unique<FakeCameras>();
        cams = c.get();
        cams->file = dir.filePath(QStringLiteral("r.mp4"));
        model = std::make_unique<capture::CircleRecorderModel>(std::move(c), &clock);
        model->setAppState(app.get());
        hold = std::make_unique<capture::CircleHoldController>();
        model->setController(hold.get());
        delete closed;
        closed = new QSignalSpy(model.get(), &capture::CircleRecorderModel::closed);
    }
    void TearDown() override
    {
        // Taken down from the user to the used: the spy, the model, then the controller and the
        // application state that the model points to.
        delete closed;
        closed = nullptr;
        model.reset();
        hold.reset();
        AppStateTest::TearDown();
    }
    // Steps of 50 ms are fine enough for labels in whole seconds and keep the 65 s run at 1300
    // steps, where 10 ms steps would need 6500.
    void advance(qint64 ms)
    {
        for (qint64 t = 0; t < ms; t += 50) {
            clock.advance(std::min<qint64>(50, ms - t));
            settle();
        }
    }
    // Null when the chat has no list or an empty one, so callers assert on it before they read the
    // note.
    state::MessagePtr lastMessage() const
    {
        const auto *list = app->history()->list(QStringLiteral("c1"));
        return list && !list->empty() ? list->back() : nullptr;
    }
};

TEST_F(CircleRecorderTest, ShortHoldLocksAndReleaseSends)
{
    model->start();
    settle();
    EXPECT_EQ(model->phase(), capture::CircleRecorderModel::Phase::Recording);
    advance(500);
    hold->finish(); // released after 0.5 s: goes on hands-free
    settle();
    EXPECT_TRUE(hold->locked());
    EXPECT_FALSE(hold->finished());
    EXPECT_EQ(closed->count(), 0);
    // Together with the first 500 ms this is 3.1 s, shown and sent as 0:03. Time runs on through
    // the lock; the early release doesn't restart it.
    advance(2600);
    EXPECT_EQ(hold->elapsedLabel(), QStringLiteral("0:03"));
    model->switchShape(1);
    // Unlike finish(), which turned the short hold into a hands-free one above, this sends right
    // away.
    hold->finishNow();
    settle();
    EXPECT_EQ(closed->count(), 1);
    auto sent = lastMessage();
    ASSERT_TRUE(sent && sent->circle);
    EXPECT_EQ(sent->circle->dur, QStringLiteral("0:03"));
    EXPECT_EQ(sent->circle->shape, QStringLiteral("square"));
    EXPECT_EQ(sent->circle->path, cams->file);
    // The shape chosen for this note is also kept in the notes state, outside the recorder, which
    // is closed by now.
    EXPECT_EQ(app->notes()->circleShape(), QStringLiteral("square"));
}

// Between the camera's opening and its first picture the view says it is connecting, not that the camera is
// being asked for.
TEST_F(CircleRecorderTest, ThePreviewIsLiveOnlyFromTheFirstPicture)
{
    QSignalSpy changed(model.get(), &capture::CircleRecorderModel::changed);
    model->start();
    settle();
    ASSERT_TRUE(cams->isOpen());
    EXPECT_FALSE(model->previewLive());
    // Opening the camera has caused change signals of its own; they are cleared so that the count
    // covers the pictures alone.
    changed.clear();
    cams->deliver();
    EXPECT_TRUE(model->previewLive());
    EXPECT_EQ(changed.count(), 1);
    cams->deliver();
    EXPECT_EQ(changed.count(), 1) << "later pictures change the frame only";
}

TEST_F(CircleRecorderTest, SixtySecondCapPauseAndCancel)
{
    model->start();
    settle();
    hold->update(1);
    // Five seconds beyond the limit. The recording stops by itself at 60 s but isn't sent; the
    // note waits, and finishNow() sends it with 1:00.
    advance(65000);
    EXPECT_EQ(hold->elapsedLabel(), QStringLiteral("1:00"));
    EXPECT_EQ(model->phase(), capture::CircleRecorderModel::Phase::Ready); // stopped at the limit, still open
    hold->finishNow();
    settle();
    ASSERT_TRUE(lastMessage() && lastMessage()->circle);
    EXPECT_EQ(lastMessage()->circle->dur, QStringLiteral("1:00"));

    // Paused at 0:10 and sent 5 s later: 0:10.
    make();
    model->start();
    settle();
    hold->update(1);
    advance(10000);
    hold->pauseToggle();
    advance(5000);
    hold->finishNow();
    settle();
    ASSERT_TRUE(lastMessage() && lastMessage()->circle);
    EXPECT_EQ(lastMessage()->circle->dur, QStringLiteral("0:10"));

    // Released outside: nothing sent, the file removed.
    make();
    model->start();
    settle();
    advance(2000);
    const int rows = rowCountOf(QStringLiteral("c1"));
    // The fake's close() leaves the file on disk, so closing the camera alone wouldn't pass the
    // check below: the recording has to be thrown away as well.
    hold->cancelNow();
    settle();
    EXPECT_EQ(closed->count(), 1);
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), rows);
    EXPECT_FALSE(QFileInfo::exists(cams->file));
    EXPECT_GE(cams->closes, 1);
}

TEST_F(CircleRecorderTest, CameraErrorsAndSwitchKeepsRecording)
{
    struct Case
    {
        QList<capture::CameraInfo> list;
        std::optional<QString> error;
        const char *message;
    };
    // An empty list fails before any camera is opened; the other two fail in open() and get their
    // text by the rule tested in cameraErrorText.
    const Case cases[] = {
        {{}, std::nullopt, "Камера не найдена."},
        {{{QStringLiteral("A"), capture::LensFacing::Unknown}}, QStringLiteral("AccessDenied"),
            "Доступ к камере запрещён. Разрешите его в настройках сайта — значок замка в адресной строке."},
        {{{QStringLiteral("A"), capture::LensFacing::Unknown}}, QStringLiteral("Busy"),
            "Не удалось получить доступ к камере."},
    };
    for (const Case &c : cases) {
        make();
        cams->list = c.list;
        cams->openError = c.error;
        model->start();
        settle();
        EXPECT_EQ(model->phase(), capture::CircleRecorderModel::Phase::Error);
        EXPECT_EQ(model->errorMessage(), QString::fromUtf8(c.message));
        model->tapOutside(); // not recording: closes
        settle();
        EXPECT_EQ(closed->count(), 1);
    }

    make();
    cams->list
        = {{QStringLiteral("back"), capture::LensFacing::Back}, {QStringLiteral("front"), capture::LensFacing::Front}};
    model->start();
    settle();
    EXPECT_EQ(cams->opened, 1); // the camera facing the user first
    advance(3000);
    // With two cameras the switch goes from index 1 to 0. The elapsed time is kept at 3 s, because
    // the recording isn't restarted.
    QCoro::waitFor(model->switchCameraTask());
    EXPECT_EQ(cams->opened, 0);
    EXPECT_EQ(model->cameraIndex(), 0);
    EXPECT_TRUE(cams->recording()); // what was recorded goes on in the same file
    EXPECT_EQ(model->elapsed(), 3);
}

class PhotoCaptureTest : public ::testing::Test
{
protected:
    FakeCameras *cams = nullptr;
    std::unique_ptr<capture::PhotoCaptureModel> model;
    std::unique_ptr<QSignalSpy> results;
    void make()
    {
        auto c = std::make_unique<FakeCameras>();
        cams = c.get();
        model = std::make_unique<capture::PhotoCaptureModel>(std::move(c));
        results = std::make_unique<QSignalSpy>(model.get(), &capture::PhotoCaptureModel::finished);
    }
};

TEST_F(PhotoCaptureTest, ThePreviewIsLiveOnlyFromTheFirstPicture)
{
    make();
    // Waiting on the task is fine here, unlike for the voice recorder's tail: the fake answers at
    // once and nothing depends on a manual clock.
    QCoro::waitFor(model->startTask());
    ASSERT_EQ(model->phase(), capture::PhotoCaptureModel::Phase::Ready);
    EXPECT_FALSE(model->previewLive());
    QSignalSpy changed(model.get(), &capture::PhotoCaptureModel::changed);
    cams->deliver();
    EXPECT_TRUE(model->previewLive());
    EXPECT_EQ(changed.count(), 1);
    model->cancel();
    EXPECT_FALSE(model->previewLive());
}

TEST_F(PhotoCaptureTest, ExactlyOneResult)
{
    make();
    cams->list = {{QStringLiteral("f"), capture::LensFacing::Front}, {QStringLiteral("b1"), capture::LensFacing::Back},
        {QStringLiteral("b2"), capture::LensFacing::Back}};
    QCoro::waitFor(model->startTask());
    EXPECT_EQ(cams->opened, 1); // the first back camera
    EXPECT_FALSE(model->front());
    // Holding the picture back keeps the first shot unfinished, so the second shutter call really
    // arrives during a capture.
    cams->holdPicture = true;
    model->shutter();
    model->shutter(); // refused while capturing
    settle();
    cams->pictureGate.open();
    settle();
    EXPECT_EQ(cams->pictures, 1);
    ASSERT_EQ(results->count(), 1);
    EXPECT_EQ(
        results->at(0).at(0).value<capture::PhotoCaptureModel::Status>(), capture::PhotoCaptureModel::Status::Captured);
    EXPECT_TRUE(results->at(0).at(1).toByteArray().startsWith("\xFF\xD8"));
    // A result has already been given, so cancelling now must not add another; the receiver can
    // count on a single answer.
    model->cancel();
    EXPECT_EQ(results->count(), 1);

    // Escape while the camera is still being asked for: cancelled, and the camera opened later is let go.
    make();
    // The task is kept but not waited for, so cancel() is called before the event loop has had a
    // turn. The final check guards against a camera left on with nobody there to close it.
    auto task = model->startTask();
    model->cancel();
    settle();
    ASSERT_EQ(results->count(), 1);
    EXPECT_EQ(results->at(0).at(0).value<capture::PhotoCaptureModel::Status>(),
        capture::PhotoCaptureModel::Status::Cancelled);
    EXPECT_FALSE(cams->isOpen());

    // Only a front camera: it opens, mirrored.
    make();
    // The back camera is preferred, but with none in the list the choice falls to index 0, and
    // front() then reports the facing of the camera really opened.
    cams->list = {{QStringLiteral("f"), capture::LensFacing::Front}};
    QCoro::waitFor(model->startTask());
    EXPECT_TRUE(model->front());

    // No camera: the error and the gallery way out.
    make();
    cams->list = {};
    QCoro::waitFor(model->startTask());
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Камера не найдена."));
    // After an error the model has still given no result; choosing the gallery delivers one,
    // Unavailable, which the receiver can tell from a plain cancel.
    model->fallbackToGallery();
    EXPECT_EQ(results->at(0).at(0).value<capture::PhotoCaptureModel::Status>(),
        capture::PhotoCaptureModel::Status::Unavailable);
}

} // namespace

namespace {

TEST(CameraTile, LivePreviewOnlyWhileHovered)
{
    // Resting on it opens the first camera facing the user; leaving releases it at once.
    auto c = std::make_unique<FakeCameras>();
    FakeCameras *cams = c.get();
    cams->list = {{QStringLiteral("b"), capture::LensFacing::Back}, {QStringLiteral("f"), capture::LensFacing::Front}};
    // The tile takes over the fake, so the pointer kept above is valid until the end of the test.
    capture::CameraTileModel tile(std::move(c));
    tile.enter();
    settle();
    EXPECT_TRUE(tile.live());
    EXPECT_TRUE(tile.front());
    EXPECT_EQ(cams->opened, 1);
    tile.leave();
    // No settling before these checks: the camera is let go inside leave(), not on a later turn of
    // the event loop.
    EXPECT_FALSE(tile.live());
    EXPECT_FALSE(cams->isOpen());

    // A tap frees the camera before the capture opens.
    QSignalSpy open(&tile, &capture::CameraTileModel::openCapture);
    tile.enter();
    settle();
    tile.tap();
    EXPECT_EQ(open.count(), 1);
    EXPECT_FALSE(cams->isOpen());

    // No camera: it stays at rest, silently.
    cams->list = {};
    tile.enter();
    settle();
    EXPECT_FALSE(tile.live());
    EXPECT_FALSE(tile.arming());
}

} // namespace
