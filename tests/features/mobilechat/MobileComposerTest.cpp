// The narrow composer over a real application state: the send guard, mention detection, a refused sticker,
// the recording states and what back does to them, the send flight's rule, and the attachment sheet and its
// drag on a real window.
#include "AppStateFixture.h"
#include "features/capture/CaptureModels.h"
#include "features/capture/RecordButton.h"
#include "features/capture/VoiceRecorder.h"
#include "features/common/AppEnv.h"
#include "features/composer/ComposerSuggestions.h"
#include "features/mobilechat/MobileAttachSheetTiles.h"
#include "features/mobilechat/MobileComposerState.h"
#include "features/mobilechat/MobileRecordingState.h"
#include "features/mobilechat/MobileSheetDrag.h"
#include "state/composer/ComposerState.h"
#include "state/composer/PostingRights.h"
#include "state/stickers/StickerState.h"
#include "support/QmlHarness.h"
#include "util/ChatRights.h"

#include <QDir>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using capture::VoiceRecorderController;
using Phase = VoiceRecorderController::Phase;
using Row = mobilechat::MobileRecordingState::Row;

void settle()
{
    // Handling one event can post further ones, such as a resumed coroutine or a queued signal, so
    // several rounds are run. No time passes on the test clock here; that takes clock.advance().
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

TEST(MobileSheetDrag, ReleaseClosesPastEightyPixelsOrOnAQuickFlick)
{
    struct Case
    {
        const char *name;
        // Each entry is a step added to the offset, not a position: {40, 41} ends at 81, one pixel
        // past the 80 that still springs back.
        QList<double> moves;
        double speed;
        bool closes;
    };
    const Case cases[] = {
        {"81 px down", {40, 41}, 0, true},
        {"80 px down springs back", {40, 40}, 0, false},
        {"a flick above 700 px/s from rest", {}, 701, true},
        {"a flick of exactly 700 px/s", {10}, 700, false},
        {"up past the rest point counts as 0", {-50, 60}, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        mobilechat::MobileSheetDrag drag;
        QSignalSpy close(&drag, &mobilechat::MobileSheetDrag::closeRequested);
        for (double dy : c.moves)
            drag.update(dy);
        // The return value and the signal must agree: a closing release reports true and asks
        // once, any other reports false and stays silent. Either way the offset goes back to 0, so
        // the same object can take the next drag.
        EXPECT_EQ(drag.end(c.speed), c.closes);
        EXPECT_EQ(close.count(), c.closes ? 1 : 0);
        EXPECT_EQ(drag.offset(), 0);
        EXPECT_FALSE(drag.dragging());
    }
    // The two steps add up to 600 and are held at 420. Cancelling puts the panel back at rest from
    // there, however far it was pulled.
    mobilechat::MobileSheetDrag drag;
    drag.update(300);
    drag.update(300);
    EXPECT_EQ(drag.offset(), 420) << "never past 420 px";
    EXPECT_TRUE(drag.dragging());
    drag.cancel();
    EXPECT_EQ(drag.offset(), 0);
}

TEST(MobileComposerRules, SendFlightOnlyInWideWindows)
{
    // The field's top is at 700 and the flight's target at 622, so the target lies 78 pixels above
    // it in each row of the table that has one.
    const QRectF field(60, 700, 300, 48);
    struct Case
    {
        const char *name;
        int length;
        QRectF from;
        double window;
        bool reduce;
        std::optional<QRectF> to;
    };
    // The target keeps 12 pixels from the window's right edge. Forty characters want 344 pixels,
    // so in a window of 1200 it starts at 1200 - 12 - 344 = 844; a field 300 wide cuts that to
    // 300. The width does not drop below 76, even for a field of 40, and the height is the field's
    // own up to 42.
    const Case cases[] = {
        {"40 characters", 40, field.adjusted(0, 0, 100, 0), 1200, false, QRectF(1200 - 12 - 344, 622, 344, 42)},
        {"limited to a narrower field", 40, field, 1200, false, QRectF(1200 - 12 - 300, 622, 300, 42)},
        {"a forward without text is 76 wide", 0, field, 1000, false, QRectF(1000 - 12 - 76, 622, 76, 42)},
        {"a low field keeps its height", 3, QRectF(60, 700, 40, 30), 1000, false, QRectF(1000 - 12 - 76, 622, 76, 30)},
        {"a window under 1000 px", 10, field, 999, false, std::nullopt},
        {"reduce motion", 10, field, 1400, true, std::nullopt},
        {"a field not laid out", 10, QRectF(), 1400, false, std::nullopt},
    };
    // The results are compared as optionals, so a row without a target fails if any rectangle
    // comes back, and the other way round.
    for (const Case &c : cases)
        EXPECT_EQ(mobilechat::sendFlightTarget(c.length, c.from, c.window, c.reduce), c.to) << c.name;
}

// The composer's mention rule is the desktop's, with a word character spelled [A-Za-z0-9_].
TEST(MobileComposerRules, MentionBeforeTheCaret)
{
    // The longest query that still counts: 32 characters after the sign pass, and one more ends
    // the mention.
    const QString name32(32, QLatin1Char('a'));
    // Each text stands for what is before the caret. A lone "@" gives an empty query, which is not
    // the same as none: the mention has begun but nothing is typed yet. A Latin letter or a digit
    // in front of the sign rules it out, as in "ab@x", while the Cyrillic one in "я@x" does not,
    // because it is no word character under this rule.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QStringLiteral("@an"), QStringLiteral("an")},
        {QStringLiteral("hi @an"), QStringLiteral("an")},
        {QStringLiteral("ab@x"), std::nullopt},
        {QStringLiteral("a1@x"), std::nullopt},
        {QStringLiteral("я@x"), QStringLiteral("x")},
        {QStringLiteral("@"), QString()},
        {QStringLiteral("@@x"), std::nullopt},
        {QStringLiteral("(@Мария"), QStringLiteral("Мария")},
        {QStringLiteral("@") + name32, name32},
        {QStringLiteral("@") + name32 + QStringLiteral("a"), std::nullopt},
        {QStringLiteral("@an b"), std::nullopt},
    };
    for (const auto &[text, query] : cases)
        EXPECT_EQ(state::PostingRights::detectMention(text), query) << text.toStdString();
}

TEST(MobileAttachSheetTiles, PollOnlyWhereAllowedAndAnOddLastTileFillsItsRow)
{
    mobilechat::MobileAttachSheetTiles tiles;
    QSignalSpy changed(&tiles, &mobilechat::MobileAttachSheetTiles::tilesChanged);
    // A star marks a tile that takes a whole row, so "audio*" checks the source and the width in
    // one string.
    const auto sources = [&] {
        QStringList out;
        for (const QVariant &t : tiles.tiles())
            out << t.toMap().value(QStringLiteral("source")).toString()
                    + (t.toMap().value(QStringLiteral("wide")).toBool() ? QStringLiteral("*") : QString());
        return out;
    };
    // Three tiles leave the last one alone in its row, so it is wide; a fourth makes two full
    // pairs and the star goes.
    EXPECT_EQ(sources(), (QStringList{QStringLiteral("gallery"), QStringLiteral("file"), QStringLiteral("audio*")}));
    tiles.setPollAllowed(true);
    // Setting the same value again must stay silent, hence the single signal expected below.
    tiles.setPollAllowed(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(sources(),
        (QStringList{
            QStringLiteral("gallery"), QStringLiteral("file"), QStringLiteral("audio"), QStringLiteral("poll")}));
    EXPECT_EQ(tiles.tiles().at(3).toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Опрос"));
}

// A microphone that answers at once and counts what it is told.
class FakeMic : public capture::MicFacility
{
public:
    // The fake's only record of what happened to it. The tests read it to tell a note that was
    // thrown away from one that goes on.
    int discards = 0;
    // These coroutines finish without waiting for anything, so a settle() after a gesture is
    // enough for the recorder to move on.
    QCoro::Task<bool> hasPermission() override { co_return true; }
    QCoro::Task<bool> start() override { co_return true; }
    QCoro::Task<std::optional<QString>> stop() override
    {
        // Just a path to hand back; the fake writes no file, which is why the test about the
        // file's removal uses the real microphone.
        co_return std::optional<QString>(QStringLiteral("/r/v.m4a"));
    }
    void discard() override { ++discards; }
    QCoro::Task<bool> pause() override { co_return true; }
    QCoro::Task<bool> resume() override { co_return true; }
    double levelDbfs() const override { return -20; }
};

class MobileRecordingTest : public AppStateTest
{
protected:
    // Not owned: the microphone belongs to the recorder inside the button, so the pointer is good
    // only until the button is reset.
    FakeMic *mic = nullptr;
    std::unique_ptr<capture::RecordButtonController> button;
    mobilechat::MobileRecordingState recording;
    // The tests give moves as points counted from here, not from the previous move.
    const QPointF origin{300, 700};

    void SetUp() override
    {
        // The base comes first, as the button needs the clock and the application state. A chat is
        // opened so that a released note would have somewhere to go.
        AppStateTest::SetUp();
        loadChats({chat(QStringLiteral("c1"), QStringLiteral("u2"))});
        open(QStringLiteral("c1"));
        auto m = std::make_unique<FakeMic>();
        // The pointer is taken before the move below, which hands the microphone over and leaves m
        // empty.
        mic = m.get();
        button = std::make_unique<capture::RecordButtonController>(
            std::make_unique<VoiceRecorderController>(std::move(m), &clock), &clock);
        button->setAppState(app.get());
        recording.setController(button.get());
    }
    void TearDown() override
    {
        // The order matters: the state lets go of the button before the button is destroyed, and
        // the button goes before the application state it was given.
        recording.setController(nullptr);
        button.reset();
        AppStateTest::TearDown();
    }
    void advance(qint64 ms)
    {
        // Time passes in slices of at most 10 ms, with events handled after each, so a timer
        // started by one event can still fire within the same call. advance(25) runs as 10, 10 and
        // 5.
        for (qint64 t = 0; t < ms; t += 10) {
            clock.advance(std::min<qint64>(10, ms - t));
            settle();
        }
    }
    void hold(qint64 ms)
    {
        // The press is left open: the caller moves or releases the button itself.
        button->press(origin);
        advance(ms);
    }
};

// Each gesture step and the row it shows; whether back would leave the chat open.
TEST_F(MobileRecordingTest, RowsFollowTheGestureAndOnlyALockedNoteOutlivesBack)
{
    // The steps share one button and run in order, each going on from where the last one left the
    // gesture, so they cannot be reordered or run alone.
    struct Step
    {
        const char *name;
        std::function<void()> act;
        Row row;
        bool holding;
        bool locked;
    };
    // The clock adds up across steps: 200 ms is short of the 260 ms hold, and 400 more makes 600.
    // Moves are measured from the press, so -30 after -50 means the finger came partly back, which
    // takes the hint away. Once locked, neither the lifted finger nor a pause changes the row.
    const std::vector<Step> steps = {
        {"pressed, not yet 260 ms", [&] { hold(200); }, Row::Idle, false, false},
        {"held past 260 ms", [&] { advance(400); }, Row::Holding, true, false},
        {"50 px left shows the cancel hint", [&] { button->move(origin + QPointF(-50, 0)); }, Row::CancelHint, true,
            false},
        {"back to 30 px", [&] { button->move(origin + QPointF(-30, 0)); }, Row::Holding, true, false},
        {"70 px up locks", [&] { button->move(origin + QPointF(0, -70)); }, Row::Locked, false, true},
        {"the finger lifts: still locked", [&] { button->release(true); }, Row::Locked, false, true},
        {"paused",
            [&] {
                button->recorder()->pauseNow();
                // The pause needs its events handled before the row is read.
                settle();
            },
            Row::Locked, false, true},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(recording.row(), s.row);
        EXPECT_EQ(recording.holding(), s.holding);
        EXPECT_EQ(recording.locked(), s.locked);
    }
    // A paused note shows the same Locked row as a running one, so the recorder itself has to be
    // asked.
    EXPECT_TRUE(button->recorder()->paused());

    // Back while locked is taken and the note goes on; a second back too.
    EXPECT_TRUE(recording.handleBack());
    // True means that back was used up and the chat must stay open. Asking twice shows that the
    // first back did not quietly weaken the lock.
    EXPECT_TRUE(recording.handleBack());
    EXPECT_EQ(button->recorder()->phase(), Phase::Locked);
    EXPECT_EQ(mic->discards, 0);

    // Its own delete ends it; then back passes.
    button->discardLocked();
    // The discard is finished through the event loop, so the row and the count are read only after
    // this.
    settle();
    EXPECT_EQ(recording.row(), Row::Idle);
    EXPECT_EQ(mic->discards, 1);
    EXPECT_FALSE(recording.handleBack());
    EXPECT_EQ(mic->discards, 1) << "nothing left to discard";
}

TEST_F(MobileRecordingTest, BackDuringAHeldNoteDiscardsItAndSendsNothing)
{
    // The number of rows in the chat is how the test sees a sent note, so it is taken before the
    // recording begins.
    const int before = rowCountOf(QStringLiteral("c1"));
    hold(1000);
    ASSERT_EQ(recording.row(), Row::Holding);
    // False lets the chat close, yet the call still has an effect: a note held by the finger
    // cannot go on without its chat, so it is discarded on the way out.
    EXPECT_FALSE(recording.handleBack());
    advance(200);
    EXPECT_EQ(button->recorder()->phase(), Phase::Idle);
    EXPECT_EQ(mic->discards, 1);
    // The release asks to send, and it arrives when the recorder is already idle. The unchanged
    // row count below shows that it finds nothing to send.
    button->release(true); // the finger lifts afterwards: nothing more happens
    advance(200);
    EXPECT_EQ(rowCountOf(QStringLiteral("c1")), before);
    EXPECT_EQ(recording.row(), Row::Idle);
}

TEST_F(MobileRecordingTest, RoundNoteHoldLocksAndIsCancelledByAnyOtherClose)
{
    button->press(origin);
    // No time passes between press and release, so this stays under the 260 ms hold and counts as
    // a tap.
    button->release(true); // a short tap switches to round notes
    ASSERT_TRUE(button->circleMode());
    EXPECT_EQ(recording.row(), Row::Idle);

    // 300 ms is past the hold, and in this mode that creates a circle object instead of starting a
    // voice note.
    hold(300);
    ASSERT_TRUE(button->circle());
    EXPECT_EQ(recording.row(), Row::CircleHeld);
    EXPECT_TRUE(recording.holding());
    EXPECT_FALSE(recording.locked());
    button->move(origin + QPointF(0, -70));
    EXPECT_EQ(recording.row(), Row::CircleLocked);
    EXPECT_TRUE(recording.locked());
    // A locked round note takes back just as a locked voice note does, and the circle is not
    // cancelled by it.
    EXPECT_TRUE(recording.handleBack());
    EXPECT_FALSE(button->circle()->cancelled());

    // Discarding marks the circle as cancelled and ends the lock at once, so the next back passes
    // even before the circle has closed.
    recording.discard();
    EXPECT_TRUE(button->circle()->cancelled());
    EXPECT_FALSE(recording.locked());
    EXPECT_FALSE(recording.handleBack());
    // No view runs in this test, so the button is told by hand that the circle has closed; after
    // that the row is idle again.
    button->circleClosed();
    settle();
    EXPECT_EQ(recording.row(), Row::Idle);
}

// The real microphone path on the synthetic tone: the discarded note's file does not stay behind.
TEST_F(MobileRecordingTest, ADiscardedRecordingRemovesItsFile)
{
    // Set before createMic() is called below, so that the source is in place when the microphone
    // is made.
    qputenv("TALVIK_CAPTURE_SOURCE", "synthetic");
    // Clears the variable however the test ends, including the early return of a failed ASSERT, so
    // that later tests do not inherit it.
    const auto restore = qScopeGuard([] { qunsetenv("TALVIK_CAPTURE_SOURCE"); });
    capture::RecordButtonController real(
        std::make_unique<VoiceRecorderController>(capture::createMic(), &clock), &clock);
    real.setAppState(app.get());
    // Declared after the button it watches, so it is destroyed first and does not outlive it.
    mobilechat::MobileRecordingState state;
    state.setController(&real);
    // The recorder's own folder (the test-mode cache); only files this test made count.
    const QString folder
        = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/recordings");
    const auto list = [&] {
        QSet<QString> out;
        for (const QFileInfo &f : QDir(folder).entryInfoList(QDir::Files))
            out << f.filePath();
        return out;
    };
    // Files that were in the folder before are subtracted later, so leftovers from another run can
    // neither pass nor fail the test.
    const QSet<QString> before = list();
    const auto files = [&] { return QStringList((list() - before).values()); };
    real.press(origin);
    advance(300);
    ASSERT_EQ(real.recorder()->phase(), Phase::Recording);
    // 80 pixels up is past the lock, so the release that follows leaves the note recording.
    real.move(origin + QPointF(0, -80));
    real.release(true);
    ASSERT_TRUE(state.locked());
    // This waits in real time: the file comes from the real capture path, which the test clock
    // does not drive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !files().isEmpty(); }, 3000)) << "the recording has its file";
    EXPECT_TRUE(state.handleBack());
    // Back on a locked note must not touch the recording, so its file still has to be there.
    EXPECT_FALSE(files().isEmpty());
    state.discard();
    // The file may go a moment after the discard, so its removal is waited for too. On failure the
    // paths left behind are printed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return files().isEmpty(); }, 3000)) << files().join(u' ').toStdString();
    EXPECT_EQ(real.recorder()->phase(), Phase::Idle);
}

// Views on a real 420 × 800 window over the application state.
class MobileComposerView : public AppStateTest
{
protected:
    // Declared before the view, and so destroyed after it: an item must not outlive the engine
    // that made it.
    QQmlEngine engine;
    std::unique_ptr<QmlWarnings> warnings;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> view;

    void SetUp() override
    {
        AppStateTest::SetUp();
        // Warnings are collected from before the first view loads, so a bad binding during
        // creation counts as well.
        warnings = std::make_unique<QmlWarnings>(engine);
        // The views find the application state through the engine, so this has to be set before
        // anything is loaded.
        common::AppEnv::of(&engine)->setAppState(app.get());
        window.resize(420, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        // Any QML warning during the test fails it, even if every other check passed. The list is
        // read before the view is taken down.
        EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
        // The view goes first and its pending events are handled while the application state still
        // exists.
        view.reset();
        settle();
        AppStateTest::TearDown();
    }
    QQuickItem *load(const char *file, QVariantMap properties = {})
    {
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/MobileChat/qml/") + QLatin1String(file)));
        if (!component.isReady()) {
            // ASSERT works only in functions that return void, so the failure is recorded here and
            // the caller gets null, which it has to check.
            ADD_FAILURE() << file << ": " << component.errorString().toStdString();
            return nullptr;
        }
        view.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        if (!view)
            return nullptr;
        // This places the item in the window's scene but does not hand it over: the unique_ptr
        // remains its owner.
        view->setParentItem(window.contentItem());
        view->setWidth(420);
        // A view that knows its own height gets it; one that reports none, such as a full-screen
        // sheet, fills the 800 pixels of the window.
        view->setHeight(view->implicitHeight() > 0 ? view->implicitHeight() : 800);
        settle();
        return view.get();
    }
    // Typing into the focused field, one key at a time.
    void typeText(const QString &text)
    {
        // The keys go to the window, which passes them to the item with focus, so the field must
        // be focused first. A character outside Latin-1 has no key here; such text has to be set
        // as a property.
        for (const QChar c : text)
            QTest::keyClick(&window, c.toLatin1());
        settle();
    }
    // Finds visible items only, so a false result means "not shown": the item may still exist,
    // hidden.
    QQuickItem *item(const char *name) const { return findVisibleItem(view.get(), QLatin1String(name)); }
    QPoint centre(QQuickItem *it) const { return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint(); }
    void click(QQuickItem *it)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // after a click that did not happen.
        ASSERT_TRUE(it);
        // A row that fades in takes taps only once mostly shown; a loaded machine draws that fade slowly.
        const QPointer<QQuickItem> target(it);
        // The wait also ends when the item is destroyed meanwhile; the check after it then reports
        // that, instead of a dead pointer being used.
        EXPECT_TRUE(QTest::qWaitFor([target] { return !target || target->isEnabled(); }, 3000)) << "never took taps";
        ASSERT_TRUE(target);
        // The centre is worked out after a frame has been drawn, so the click meets the item where
        // the layout has put it by then.
        waitForFrame(&window);
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre(it));
        settle();
    }
    QQuickItem *composerAtBottom()
    {
        QQuickItem *c = load("MobileComposer.qml");
        if (!c)
            return nullptr;
        // The composer grows upwards from the window's bottom edge, as in the chat screen.
        const auto place = [c] {
            c->setHeight(c->implicitHeight());
            c->setY(800 - c->height());
        };
        place();
        // The composer is also the connection's context, so the connection ends with it and the
        // lambda cannot run on a destroyed item.
        QObject::connect(c, &QQuickItem::implicitHeightChanged, c, place);
        return c;
    }
};

TEST_F(MobileComposerView, AfterASendWhateverTheFieldTakesStaysTheSameWordsAgainIncluded)
{
    loadChats({chat(QStringLiteral("c1"), QStringLiteral("u2"))});
    open(QStringLiteral("c1"));
    ASSERT_TRUE(composerAtBottom());
    QQuickItem *field = item("composerField");
    ASSERT_TRUE(field);
    EXPECT_TRUE(item("recordButton"));
    EXPECT_FALSE(item("sendButton"));
    field->forceActiveFocus();
    typeText(QStringLiteral("   "));
    EXPECT_FALSE(item("sendButton")) << "blank text keeps the record button";
    // The three blanks are still there, so the field holds "   hello"; one visible character is
    // enough to swap the record button for the send button.
    typeText(QStringLiteral("hello"));
    ASSERT_TRUE(item("sendButton"));
    EXPECT_FALSE(item("recordButton"));

    struct Case
    {
        const char *name;
        // Milliseconds on the test clock between the send and the next input.
        qint64 after;
        QString commit; // set as a whole, the way an input method commits
        QString typed;
        QString kept;
    };
    const Case cases[] = {
        {"a keystroke 300 ms after the send stays", 300, {}, QStringLiteral("x"), QStringLiteral("x")},
        {"the sent words put in again at once stay", 300, QStringLiteral("hello"), {}, QStringLiteral("hello")},
        {"the same words typed again at once stay", 300, {}, QStringLiteral("hello"), QStringLiteral("hello")},
        {"other words committed at once stay", 300, QStringLiteral("hallo"), {}, QStringLiteral("hallo")},
        {"after 1200 ms the same words are the user's", 1300, QStringLiteral("hello"), {}, QStringLiteral("hello")},
    };
    // The count runs on through the cases: each send must add exactly one row, so neither a lost
    // nor a doubled message goes unnoticed.
    int sent = rowCountOf(QStringLiteral("c1"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces whatever the previous case left in the field, so each case sends the same word.
        field->setProperty("text", QStringLiteral("hello"));
        settle();
        click(item("sendButton"));
        EXPECT_EQ(rowCountOf(QStringLiteral("c1")), ++sent);
        // The field is empty right after the send, before any time passes, so whatever is found in
        // it later came from the case's own input.
        EXPECT_EQ(field->property("text").toString(), QString());
        clock.advance(c.after);
        settle();
        if (!c.commit.isEmpty())
            field->setProperty("text", c.commit);
        // The tap on the send button may have moved the focus, and typed keys need it in the
        // field.
        field->forceActiveFocus();
        if (!c.typed.isEmpty())
            typeText(c.typed);
        settle();
        EXPECT_EQ(field->property("text").toString(), c.kept);
        // The field and the stored draft are compared separately: text that stays visible but is
        // missing from the draft would be lost when the chat is left.
        EXPECT_EQ(app->composer()->draftText(), c.kept);
        // Together with the first wait this is 1600 ms or more after the send, well past 1200, so
        // a late clearing would show up here.
        clock.advance(1300); // the guard ends: what was kept stays
        settle();
        EXPECT_EQ(field->property("text").toString(), c.kept);
        EXPECT_EQ(app->composer()->draftText(), c.kept);
    }
}

// The format bar acts on the press and leaves the field its selection; the reply bar's cross keeps the text,
// the edit bar's empties it.
TEST_F(MobileComposerView, FormatMarksAndTheReplyAndEditBars)
{
    loadChats({chat(QStringLiteral("c1"), QStringLiteral("u2"))});
    open(QStringLiteral("c1"));
    ASSERT_TRUE(composerAtBottom());
    QQuickItem *field = item("composerField");
    field->forceActiveFocus();
    typeText(QStringLiteral("say hello"));
    EXPECT_FALSE(item("formatBar"));
    click(item("formatToggle"));
    ASSERT_TRUE(item("formatBar"));
    // In "say hello" the word starts at 4 and ends before 9, so the marks go around "hello" alone.
    QMetaObject::invokeMethod(field, "select", Q_ARG(int, 4), Q_ARG(int, 9));
    click(item("formatMark_B"));
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("say **hello**"));
    // This works only if the selection still lies on the word after the marks went in: the button
    // looks at what is selected to decide between adding and removing.
    click(item("formatMark_B"));
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("say hello")) << "a second press takes the marks off";
    // Had the buttons taken the focus, a phone's keyboard would close at every mark.
    EXPECT_TRUE(field->hasActiveFocus());

    app->composer()->setReplyTo(model::ReplyQuote{QStringLiteral("Вы"), QStringLiteral("the quoted line"), {}});
    settle();
    QQuickItem *bar = item("replyBar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(findText(bar, QStringLiteral("Ответ: Вы")));
    EXPECT_TRUE(findText(bar, QStringLiteral("the quoted line")));
    click(findVisibleItem(bar, QStringLiteral("barClose")));
    EXPECT_FALSE(item("replyBar"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("say hello"));

    app->composer()->setEditing(state::Editing{QStringLiteral("c1"), 0, QStringLiteral("m1")});
    settle();
    // The edit bar carries the same name as the reply bar but may be a new item, so it is looked
    // up again instead of using the old pointer.
    bar = item("replyBar");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(findText(bar, QStringLiteral("Изменение сообщения")));
    EXPECT_TRUE(findText(bar, QStringLiteral("say hello"))) << "the subtitle follows the edited text";
    click(findVisibleItem(bar, QStringLiteral("barClose")));
    EXPECT_FALSE(item("replyBar"));
    // Closing an edit drops the text, since it belonged to the message being edited; the closed
    // reply above left it alone because there it was the user's own draft.
    EXPECT_EQ(field->property("text").toString(), QString());
}

TEST_F(MobileComposerView, TypedMentionOpensAndClosesTheQuery)
{
    loadChats({chat(QStringLiteral("g1"), {}, true)});
    open(QStringLiteral("g1"));
    ASSERT_TRUE(composerAtBottom());
    QQuickItem *field = item("composerField");
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    typeText(QStringLiteral("hi @an"));
    settle();
    // The range runs from the sign to the caret: in "hi @an" the "@" is at 3 and the caret stands
    // at 6, after the last letter.
    EXPECT_EQ(app->posting()->mentionRange(), std::make_pair(3, 6));
    typeText(QStringLiteral(" "));
    settle();
    EXPECT_FALSE(app->posting()->mentionRange());
    field->setProperty("text", QStringLiteral("ab@x"));
    // The rule looks at the text before the caret, so the caret is put behind the "x". Left
    // further to the front, it would test a shorter text.
    field->setProperty("cursorPosition", 4);
    settle();
    EXPECT_FALSE(app->posting()->mentionRange());
}

TEST_F(MobileComposerView, RefusedStickerKeepsTheTypedEmoji)
{
    model::Chat group = chat(QStringLiteral("g1"), {}, true);
    loadChats({group});
    open(QStringLiteral("g1"));
    // Without an administrator role the group's default permissions decide, and these allow text
    // alone. That is what sets the refused sticker apart from a chat where nothing can be posted.
    model::ChatAdminState admin;
    admin.myRole = QStringLiteral("member");
    admin.defaultPerms = int(util::MemberPermission::WriteMessages); // writing yes, stickers no
    app->nav()->adminStates()[QStringLiteral("g1")] = admin;
    model::CustomSticker mine;
    mine.id = QStringLiteral("mine");
    mine.emoji = QStringLiteral("😀");
    mine.format = QStringLiteral("svg");
    mine.data = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    app->stickers()->addCustomSticker(mine);
    ASSERT_TRUE(composerAtBottom());
    // Set through the state rather than typed, as the emoji has no Latin-1 key. The field follows
    // the draft. The trailing blank matters: the suggestion has to match the emoji without it.
    app->composer()->setDraft(QStringLiteral("😀 "));
    settle();
    QQuickItem *tile = item("stickerSuggestion_mine");
    ASSERT_TRUE(tile) << "the strip ignores surrounding white space";
    const int before = rowCountOf(QStringLiteral("g1"));
    click(tile);
    // The refusal has to leave everything in place: no new row, a toast that says why, and the
    // emoji still in both the draft and the field. Clearing the text before asking for permission
    // would break the last two.
    EXPECT_EQ(rowCountOf(QStringLiteral("g1")), before);
    EXPECT_EQ(app->toast(), QStringLiteral("Невозможно отправить сообщение"));
    EXPECT_EQ(app->composer()->draftText(), QStringLiteral("😀 "));
    EXPECT_EQ(item("composerField")->property("text").toString(), QStringLiteral("😀 "));
}

TEST_F(MobileComposerView, PreviewJoinAndNoPostingRight)
{
    model::Chat channel = chat(QStringLiteral("ch1"));
    channel.kind = QStringLiteral("channel");
    channel.group = true;
    loadChats({channel, chat(QStringLiteral("c1"), QStringLiteral("u2"))});
    open(QStringLiteral("ch1"));
    ASSERT_TRUE(composerAtBottom());
    EXPECT_FALSE(item("composerField")) << "a channel the user may not post to shows no composer";
    EXPECT_FALSE(item("joinButton"));
    // With neither a field nor a join button, just a strip of 8 pixels remains at the bottom.
    EXPECT_DOUBLE_EQ(view->implicitHeight(), 8);

    model::Chat preview = chat(QStringLiteral("p1"));
    preview.kind = QStringLiteral("channel");
    preview.group = true;
    // The previewed chat is not in the loaded list, so it is handed over before its id is opened.
    app->nav()->setPreviewChat(preview);
    open(QStringLiteral("p1"));
    settle();
    ASSERT_TRUE(item("joinButton"));
    EXPECT_TRUE(findText(item("joinButton"), QStringLiteral("ПОДПИСАТЬСЯ")));
    preview.id = QStringLiteral("p2");
    // The kind picks the wording of the button, to subscribe for a channel and to join for a
    // group; the group flag is set in both.
    preview.kind = QStringLiteral("group");
    app->nav()->setPreviewChat(preview);
    open(QStringLiteral("p2"));
    settle();
    EXPECT_TRUE(findText(item("joinButton"), QStringLiteral("ПРИСОЕДИНИТЬСЯ К ГРУППЕ")));

    // An ordinary chat after two previews: the join button must go and the field come back in the
    // same composer, without loading it again.
    open(QStringLiteral("c1"));
    settle();
    EXPECT_FALSE(item("joinButton"));
    EXPECT_TRUE(item("composerField"));
}

TEST_F(MobileComposerView, LockedVoiceNoteByMouseStaysThroughBackUntilDeleted)
{
    // Set before the composer is loaded, so that its recorder finds the synthetic source rather
    // than a real microphone.
    qputenv("TALVIK_CAPTURE_SOURCE", "synthetic");
    const auto restore = qScopeGuard([] { qunsetenv("TALVIK_CAPTURE_SOURCE"); });
    loadChats({chat(QStringLiteral("c1"), QStringLiteral("u2"))});
    open(QStringLiteral("c1"));
    QQuickItem *composer = composerAtBottom();
    ASSERT_TRUE(composer);
    QQuickItem *button = item("recordButton");
    ASSERT_TRUE(button);
    // Taken once: the layout changes while recording, and the rest of the gesture has to be
    // measured from where the press was.
    const QPoint at = centre(button);
    QTest::mousePress(&window, Qt::LeftButton, {}, at);
    QTest::qWait(400); // the hold's 260 ms run on the system clock
    ASSERT_TRUE(QTest::qWaitFor([&] { return findVisibleItem(view.get(), QStringLiteral("holdingRow")); }, 2000));
    EXPECT_TRUE(item("lockRail"));
    // Eight steps of 10 pixels, as a finger would pass through them, end at 80, beyond the 70 that
    // is enough to lock.
    for (int dy = 10; dy <= 80; dy += 10)
        QTest::mouseMove(&window, at - QPoint(0, dy));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at - QPoint(0, 80));
    settle();
    EXPECT_TRUE(composer->property("recordingLocked").toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return findVisibleItem(view.get(), QStringLiteral("recordDelete")); }, 2000));

    // A function written in QML gives its result back as a QVariant, so the call has to ask for
    // that type and not for bool.
    QVariant taken;
    QMetaObject::invokeMethod(composer, "handleBack", Q_RETURN_ARG(QVariant, taken));
    EXPECT_TRUE(taken.toBool());
    EXPECT_TRUE(composer->property("recordingLocked").toBool());

    // Back did not end the note, so its own delete button has to. The next back is then no longer
    // taken and would leave the chat.
    click(item("recordDelete"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !composer->property("recordingLocked").toBool(); }, 2000));
    QMetaObject::invokeMethod(composer, "handleBack", Q_RETURN_ARG(QVariant, taken));
    EXPECT_FALSE(taken.toBool());
}

TEST_F(MobileComposerView, AttachSheetTilesCloseButtonScrimAndDrag)
{
    // Called on the class before the sheet loads, so that what an earlier test in the same process
    // left behind does not decide how the camera tile starts.
    capture::CameraTileModel::resetCameraGaveUp();
    // A progress of 1 shows the sheet fully open, so the tiles are in place for the taps right
    // away.
    QQuickItem *sheet = load("MobileAttachSheet.qml", {{QStringLiteral("progress"), 1.0}});
    ASSERT_TRUE(sheet);
    // These signals are declared in QML and have no C++ member to point to, so the spies name them
    // as text.
    QSignalSpy picks(sheet, SIGNAL(pick(QString)));
    QSignalSpy closes(sheet, SIGNAL(closeRequested()));
    QSignalSpy polls(sheet, SIGNAL(poll()));

    QQuickItem *audio = item("attachTile_audio");
    QQuickItem *file = item("attachTile_file");
    ASSERT_TRUE(audio && file);
    EXPECT_FALSE(item("attachTile_poll"));
    // 420 less 28 for the margins is 392. A pair shares that with a gap of 10 between them, so
    // each is (392 - 10) / 2 = 191 wide.
    EXPECT_DOUBLE_EQ(audio->width(), 420 - 28) << "the third tile fills its row alone";
    EXPECT_DOUBLE_EQ(file->width(), (420 - 28 - 10) / 2.0);
    EXPECT_TRUE(findText(sheet, QStringLiteral("Вложение")));

    click(file);
    click(item("attachTile_gallery"));
    ASSERT_EQ(picks.count(), 2);
    EXPECT_EQ(picks.at(0).at(0).toString(), QStringLiteral("file"));
    EXPECT_EQ(picks.at(1).at(0).toString(), QStringLiteral("gallery"));
    EXPECT_EQ(closes.count(), 0) << "a tap on the panel does not reach the scrim";

    click(item("attachClose"));
    EXPECT_EQ(closes.count(), 1);
    // A point near the top of the window, above the panel, where the scrim is what gets the tap.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(200, 40));
    settle();
    EXPECT_EQ(closes.count(), 2) << "the scrim closes";

    // Slow drags of the header: 40 px springs back, 120 px closes.
    QQuickItem *grip = item("sheetGrip");
    ASSERT_TRUE(grip);
    const auto dragBy = [&](int dy) {
        const QPoint from = grip->mapToScene(QPointF(grip->width() - 60, grip->height() / 2)).toPoint();
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        // 4 pixels every 20 ms is about 200 pixels a second, well under the 700 of a flick, and
        // the pause before the release slows it further. So the distance alone decides: 40 stays
        // below 80, 120 goes beyond it.
        for (int y = 4; y <= dy; y += 4)
            QTest::mouseMove(&window, from + QPoint(0, y), 20);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, from + QPoint(0, dy), 200);
        settle();
    };
    dragBy(40);
    EXPECT_EQ(closes.count(), 2);
    dragBy(120);
    EXPECT_EQ(closes.count(), 3);

    // Changed on the open sheet, so the tiles have to rearrange themselves: the fourth fills the
    // gap and the audio tile shrinks from 392 to 191.
    sheet->setProperty("pollAllowed", true);
    settle();
    ASSERT_TRUE(item("attachTile_poll"));
    EXPECT_DOUBLE_EQ(item("attachTile_audio")->width(), (420 - 28 - 10) / 2.0);
    click(item("attachTile_poll"));
    EXPECT_EQ(polls.count(), 1);
    // The poll tile has a signal of its own and must not be reported as a picked source too, so
    // the count of picks stays at 2.
    EXPECT_EQ(picks.count(), 2);
}

} // namespace
