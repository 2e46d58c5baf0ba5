// Voice and round notes between two real windows over the local service: Anna records with the record
// button from generated sound and pictures, Boris plays the notes in their tiles and has the voice note
// transcribed by a stand-in recogniser.
#include "LocalAppHarness.h"

#include "app/session/ConnectedState.h"
#include "app/session/NotesWiring.h"
#include "services/playback/PlaybackService.h"
#include "state/AppState.h"
#include "state/composer/ComposerState.h"
#include "state/media/PlaybackState.h"
#include "state/stores/MessageStore.h"
#include "support/QmlHarness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include <algorithm>

using namespace apptest;

namespace {

class NotesLocal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("TALVIK_CAPTURE_SOURCE", "synthetic");
        // A stand-in recogniser: whatever it is given, it hears two words.
        ASSERT_TRUE(QDir(whisper.path()).exists());
        QFile cli(whisper.filePath(QStringLiteral("whisper-cli")));
        ASSERT_TRUE(cli.open(QIODevice::WriteOnly));
        cli.write("#!/bin/sh\nprintf ' привет мир\\n'\n");
        cli.close();
        cli.setPermissions(cli.permissions() | QFileDevice::ExeOwner);
        QFile model(whisper.filePath(QStringLiteral("ggml-tiny.bin")));
        ASSERT_TRUE(model.open(QIODevice::WriteOnly));
        qputenv("TALVIK_WHISPER_DIR", whisper.path().toUtf8());
        ASSERT_TRUE(service.startSeeded());
    }
    void TearDown() override
    {
        qunsetenv("TALVIK_CAPTURE_SOURCE");
        qunsetenv("TALVIK_WHISPER_DIR");
    }

    // The newest message of the chat in the window's memory.
    static state::MessagePtr newest(LocalApp &app, const QString &chatId)
    {
        const auto *list = app.appState().messageStore()->list(chatId);
        return list && !list->empty() ? list->back() : nullptr;
    }

    // Presses the left button on `item`, holds it until `held` says the recording has gone on long enough,
    // then lets go where it was pressed. Waiting on the recorder rather than on a fixed time keeps a slow
    // start (camera, encoder) on a loaded machine from cutting the note short.
    static bool holdUntil(LocalApp &app, QQuickItem *item, const std::function<bool()> &held)
    {
        const QPoint at = app.centreOf(item);
        QTest::mousePress(app.window(), Qt::LeftButton, {}, at);
        const bool ok = QTest::qWaitFor(held, 30000);
        QTest::mouseRelease(app.window(), Qt::LeftButton, {}, at);
        return ok;
    }

    // Clicks `item` until `done` holds: a click that lands while the list still settles after a new message may
    // miss, so it is repeated every half second (after the first result there is no further click).
    static bool clickUntil(LocalApp &app, QQuickItem *item, const std::function<bool()> &done, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const QPoint at = app.centreOf(item);
            if (at.y() > 0 && at.y() < app.window()->height())
                app.click(item);
            if (QTest::qWaitFor(done, 500))
                return true;
        }
        return false;
    }

    static QObject *child(QObject *of, const char *name)
    {
        return of ? of->property(name).value<QObject *>() : nullptr;
    }

    QTemporaryDir whisper;
    LocalService service;
};

TEST_F(NotesLocal, VoiceAndRoundNotesTravelAndPlay)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    ASSERT_TRUE(boris.openChat(kAnnaBorisChat));

    // Anna holds the record button until three seconds are recorded: a voice note is uploaded and sent.
    QQuickItem *record = anna.find(QStringLiteral("recordButton"));
    ASSERT_TRUE(record);
    QObject *button = record->property("controller").value<QObject *>();
    ASSERT_TRUE(button);
    QObject *voiceRec = child(button, "recorder");
    ASSERT_TRUE(voiceRec);
    // The recording row over the field is made as the recording starts, and shows while it runs.
    bool rowShown = false;
    ASSERT_TRUE(holdUntil(anna, record, [&] {
        rowShown = rowShown || anna.find(QStringLiteral("holdingRow"), 0) != nullptr;
        return voiceRec->property("phase").toInt() != 0 && voiceRec->property("elapsedMs").toLongLong() >= 3000;
    }));
    EXPECT_TRUE(rowShown);
    state::MessagePtr sent;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            sent = newest(anna, kAnnaBorisChat);
            return sent && sent->voice && sent->id && sent->voice->url;
        },
        20000));
    EXPECT_TRUE(sent->voice->url->startsWith(QStringLiteral("/media/")));
    EXPECT_TRUE(sent->voice->dur == QStringLiteral("0:03") || sent->voice->dur == QStringLiteral("0:04"))
        << sent->voice->dur.toStdString(); // let go just past three seconds; a slow event loop may add one
    EXPECT_EQ(sent->voice->wave.value_or(QList<double>()).size(), 34);

    // Boris gets it, plays it in its tile and asks for its text.
    state::MessagePtr got;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            got = newest(boris, kAnnaBorisChat);
            return got && got->voice && got->id == sent->id;
        },
        15000));
    // The tile hands its note to the window's player (this machine has no sound output, so the clip may
    // end at once: what counts is that it became the current clip, as a voice note, titled by its sender).
    services::PlaybackService *playback = boris.connected().notes()->playback();
    std::optional<services::PlaybackKind> played;
    QString title;
    QObject::connect(playback, &services::PlaybackService::changed, playback, [&] {
        if (playback->hasClip() && playback->isCurrent(*got)) {
            played = playback->nowPlaying()->kind;
            title = playback->nowPlaying()->title;
        }
    });
    QQuickItem *play = boris.find(QStringLiteral("voicePlay"));
    ASSERT_TRUE(play);
    ASSERT_TRUE(clickUntil(
        boris, play, [&] { return played.has_value(); }, 10000));
    EXPECT_EQ(*played, services::PlaybackKind::Voice);
    EXPECT_FALSE(title.isEmpty()); // the sender's name
    // It plays in the window's one player: the capsule shows over the conversation and the tile's mark turns to a
    // pause (the received note is fetched through a fresh signature of this window's media side).
    bool capsuleShown = false, paused = false;
    (void)QTest::qWaitFor(
        [&] {
            capsuleShown = capsuleShown || boris.find(QStringLiteral("playerCapsule"), 0);
            QQuickItem *tile = boris.find(QStringLiteral("voiceTile"), 0);
            QQuickItem *button = tile ? findItem(tile, QStringLiteral("voicePlay")) : nullptr;
            const auto marks = button ? button->childItems() : QList<QQuickItem *>();
            paused = paused || std::any_of(marks.begin(), marks.end(), [](QQuickItem *mark) {
                return mark->property("path").toString() == QLatin1String("M7 5v14M17 5v14");
            });
            return capsuleShown && paused;
        },
        8000);
    EXPECT_EQ(boris.appState().playback()->service(), playback);
    EXPECT_TRUE(capsuleShown);
    EXPECT_TRUE(paused) << "the play mark never turned to a pause";
    playback->stop();
    QQuickItem *transcribe = boris.find(QStringLiteral("voiceTranscribe"));
    ASSERT_TRUE(transcribe);
    ASSERT_TRUE(clickUntil(
        boris, transcribe, [&] { return got->transcriptState != model::TranscriptState::Idle; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return got->transcriptState == model::TranscriptState::Done; }, 40000))
        << "state " << int(got->transcriptState);
    EXPECT_EQ(got->transcript, QStringLiteral("привет мир"));
    QQuickItem *text = boris.find(QStringLiteral("transcriptText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("привет мир"));

    // A tap switches Anna's button to round notes; a hold records one in the round recorder.
    anna.click(record);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->property("circleMode").toBool(); }, 2000));
    // Held until the round recorder has counted two seconds, so the release sends rather than locks.
    ASSERT_TRUE(holdUntil(anna, record, [&] {
        QObject *circle = child(button, "circle");
        const QString label = circle ? circle->property("elapsedLabel").toString() : QString();
        return label >= QStringLiteral("0:02");
    }));
    state::MessagePtr round;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            round = newest(anna, kAnnaBorisChat);
            return round && round->circle && round->id && round->circle->url;
        },
        20000));
    EXPECT_EQ(round->circle->shape, QStringLiteral("circle"));
    EXPECT_NE(round->circle->dur, QStringLiteral("0:00"));

    // Boris plays it in its circle.
    state::MessagePtr gotRound;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            gotRound = newest(boris, kAnnaBorisChat);
            return gotRound && gotRound->circle && gotRound->id == round->id;
        },
        15000));
    std::optional<services::PlaybackKind> playedRound;
    QObject::connect(playback, &services::PlaybackService::changed, playback, [&] {
        if (playback->hasClip() && playback->isCurrent(*gotRound))
            playedRound = playback->nowPlaying()->kind;
    });
    QQuickItem *tile = boris.find(QStringLiteral("roundTile"));
    ASSERT_TRUE(tile);
    // The list settles at its end with the new note in view.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QPoint at = boris.centreOf(tile);
            return at.y() > 0 && at.y() < boris.window()->height();
        },
        5000));
    ASSERT_TRUE(clickUntil(
        boris, tile, [&] { return playedRound.has_value(); }, 10000));
    EXPECT_EQ(*playedRound, services::PlaybackKind::Circle);

    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}

// The pixels of `after` that differ from `before` inside `area`, leaving out `skip`: their bounding box.
QRect changedBox(const QImage &before, const QImage &after, const QRect &area, const QRect &skip)
{
    QRect box;
    const QRect inside = area.intersected(before.rect()).intersected(after.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (skip.contains(x, y))
                continue;
            const QColor a = before.pixelColor(x, y);
            const QColor b = after.pixelColor(x, y);
            const int d = std::max(
                {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
            if (d > 24)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

int colourDistance(const QColor &a, const QColor &b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// At the window's default size: the round recorder's frame is drawn in the middle of the area above the
// composer, and the note Anna sends shows whole at the right side of her message list.
TEST_F(NotesLocal, TheRoundRecorderAndTheSentNoteAreDrawnInsideTheWindow)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_EQ(anna.window()->size(), QSize(1180, 760));
    QQuickItem *record = anna.find(QStringLiteral("recordButton"));
    QQuickItem *composer = anna.find(QStringLiteral("composer"));
    ASSERT_TRUE(record && composer);
    QObject *button = record->property("controller").value<QObject *>();
    ASSERT_TRUE(button);
    anna.click(record);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->property("circleMode").toBool(); }, 2000));
    // The mode switch's glyph and whatever the chat's opening still moves (its date chip, rows rising) settle
    // first: the chat above the composer (its caret blinks) looks the same twice in a row.
    const QRectF composerBox = sceneRect(composer);
    QImage before = anna.window()->grabWindow();
    const QRect above(0, 0, before.width(), int(composerBox.top() * before.devicePixelRatio()) - 2);
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(300);
        const QImage again = anna.window()->grabWindow();
        const bool still = again.copy(above) == before.copy(above);
        before = again;
        if (still)
            break;
    }
    const qreal dpr = before.width() / qreal(anna.window()->width());

    const QPoint at = anna.centreOf(record);
    QTest::mousePress(anna.window(), Qt::LeftButton, {}, at);
    const auto elapsed = [&] {
        QObject *circle = child(button, "circle");
        return circle ? circle->property("elapsedLabel").toString() : QString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return elapsed() >= QStringLiteral("0:01"); }, 30000));
    QQuickItem *frame = anna.find(QStringLiteral("circleFrame"));
    ASSERT_TRUE(frame);
    const QRectF circle = sceneRect(frame);
    EXPECT_EQ(circle.size(), QSizeF(280, 280));
    EXPECT_NEAR(circle.center().x(), composerBox.center().x(), 1.0);
    EXPECT_NEAR(circle.center().y(), composerBox.top() / 2, 1.0);
    EXPECT_GE(circle.left(), 0);
    EXPECT_GE(circle.top(), 0);
    EXPECT_LE(circle.right(), anna.window()->width());
    EXPECT_LE(circle.bottom(), composerBox.top());
    // What the recorder drew over the chat: the frame and nothing beside it (the lock rail aside).
    const QImage during = anna.window()->grabWindow();
    QQuickItem *rail = anna.find(QStringLiteral("lockRail"), 0);
    const auto pixels = [&](const QRectF &r) {
        return QRect(
            QPoint(int(r.left() * dpr), int(r.top() * dpr)), QPoint(int(r.right() * dpr), int(r.bottom() * dpr)));
    };
    const QRect drawn = changedBox(before, during, pixels(QRectF(0, 0, anna.window()->width(), composerBox.top() - 1)),
        rail ? pixels(sceneRect(rail).adjusted(-4, -4, 4, 4)) : QRect());
    const QRect expected = pixels(circle);
    EXPECT_TRUE(expected.adjusted(-3, -3, 3, 3).contains(drawn))
        << "drawn " << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
    EXPECT_GE(drawn.width(), expected.width() - 6);
    EXPECT_GE(drawn.height(), expected.height() - 6);

    ASSERT_TRUE(QTest::qWaitFor([&] { return elapsed() >= QStringLiteral("0:02"); }, 30000));
    QTest::mouseRelease(anna.window(), Qt::LeftButton, {}, at);
    state::MessagePtr round;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            round = newest(anna, kAnnaBorisChat);
            return round && round->circle && round->id && round->circle->url;
        },
        20000));
    // The service has it as Anna's round note.
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    bool stored = false;
    for (const auto &m : boris->history(kAnnaBorisChat).messages)
        stored = stored || (m.id == round->id && m.circle);
    EXPECT_TRUE(stored);

    // Her sent note: whole, inside the list, at its right side.
    QQuickItem *tile = anna.find(QStringLiteral("roundTile"));
    QQuickItem *list = anna.find(QStringLiteral("messageList"));
    ASSERT_TRUE(tile && list);
    // Once it has risen into place: the same box a few frames apart.
    QRectF note;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QRectF now = sceneRect(tile);
            QTest::qWait(150);
            return now == sceneRect(tile) && (note = now).bottom() < composerBox.top() && now.top() > 0;
        },
        8000));
    const QRectF listBox = sceneRect(list);
    EXPECT_NEAR(note.width(), 190, 1);
    EXPECT_NEAR(note.height(), 190, 1);
    EXPECT_LE(note.right(), listBox.right() - 17);
    EXPECT_GE(note.right(), listBox.right() - 40);
    EXPECT_GE(note.left(), listBox.center().x());
    // Drawn there: across its middle the frame differs from the chat's ground just beside it.
    const QImage shot = anna.window()->grabWindow();
    const int y = int(note.center().y() * dpr);
    const QColor ground = shot.pixelColor(int((note.right() + 5) * dpr), y);
    EXPECT_LT(colourDistance(ground, shot.pixelColor(int((note.left() - 5) * dpr), y)), 24);
    int differing = 0;
    int total = 0;
    for (int x = int((note.left() + 4) * dpr); x <= int((note.right() - 4) * dpr); ++x, ++total)
        differing += colourDistance(shot.pixelColor(x, y), ground) > 4 ? 1 : 0; // the frame's card colour is dark too
    EXPECT_GE(differing, total * 9 / 10) << differing << " of " << total << " ground " << ground.name().toStdString()
                                         << " inside "
                                         << shot.pixelColor(int((note.left() + 20) * dpr), y).name().toStdString();
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

} // namespace

namespace {

// The attachment menu's camera tile calls the composer's photo capture: the capture opens over the window, a
// shot (from the generated camera) joins the composer's pending files once, and the capture closes.
TEST_F(NotesLocal, ThePhotoCaptureOpensFromTheComposerAndItsShotJoinsThePendingFiles)
{
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    int added = 0;
    QObject::connect(
        anna.appState().composer(), &state::ComposerState::pendingFilesAdded, [&](int count, bool) { added += count; });

    QQuickItem *composer = anna.find(QStringLiteral("composer"));
    ASSERT_TRUE(composer);
    ASSERT_TRUE(QMetaObject::invokeMethod(composer, "capturePhoto"));
    QQuickItem *shutter = anna.find(QStringLiteral("shutter"), 10000);
    ASSERT_TRUE(shutter);
    // The shutter does nothing until the camera is up; pressing again after the shot changes nothing.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (QQuickItem *s = anna.find(QStringLiteral("shutter"), 0))
                anna.click(s);
            return added > 0;
        },
        15000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.find(QStringLiteral("photoCapture"), 0) == nullptr; }, 5000));
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

} // namespace
