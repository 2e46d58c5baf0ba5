// The drawn parts of the sign-in screens: the avatar picker's look, the typewriter hint, the wavy underline, the
// animations, the icon font, and the external-link filter of the auth screens.
#include "features/auth/AuthText.h"
#include "features/auth/HintTypewriter.h"
#include "features/auth/IconFont.h"
#include "features/auth/LottieItem.h"
#include "features/auth/MotionBeat.h"
#include "features/auth/SignInSession.h"
#include "features/auth/WavyUnderline.h"

#include <QFontDatabase>
#include <QQuickWindow>
#include <QRawFont>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace auth;

TEST(AuthComponents, AvatarGradientAndInitialTable)
{
    // h = h × 31 + c over the UTF-16 code units, mod 2^31, then mod 10.
    struct Case
    {
        QString name;
        int entry;
        QString initial;
    };
    const Case cases[] = {
        {QString(), 0, QStringLiteral("?")},
        {QStringLiteral("A"), 5, QStringLiteral("A")},
        {QStringLiteral("anna"), int(((((97LL * 31 + 110) * 31 + 110) * 31 + 97) % 2147483648LL) % 10),
            QStringLiteral("A")},
        {QStringLiteral("ёж"), int(((0x451LL * 31 + 0x436) % 2147483648LL) % 10), QStringLiteral("Ё")},
        {QStringLiteral("😀x"), int(((((0xD83DLL * 31) + 0xDE00) * 31 + 'x') % 2147483648LL) % 10), QStringLiteral("😀")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(avatarGradientIndex(c.name), c.entry) << c.name.toStdString();
        EXPECT_EQ(avatarInitial(c.name), c.initial) << c.name.toStdString();
    }
    // A long name runs past 2^31 and stays in range; the same name always gets the same entry.
    const QString longName(500, u'я');
    EXPECT_EQ(avatarGradientIndex(longName), avatarGradientIndex(QString(500, u'я')));
    // 31 ≡ 1 (mod 10): before the sum passes 2^31 the entry is the sum of the code units mod 10, so short
    // names with the same letters in another order share their gradient.
    EXPECT_EQ(avatarGradientIndex(QStringLiteral("Ivan")), avatarGradientIndex(QStringLiteral("Inva")));
    EXPECT_NE(avatarGradientIndex(QStringLiteral("Ivan")), avatarGradientIndex(QStringLiteral("Ivam")));
    EXPECT_EQ(avatarGradient(0), std::make_pair(QStringLiteral("#7C5CFF"), QStringLiteral("#5B3BE8")));
    EXPECT_EQ(avatarGradient(9), std::make_pair(QStringLiteral("#30D5C8"), QStringLiteral("#16A085")));
    EXPECT_EQ(
        SignInSession::avatarColors(QString()), (QStringList{QStringLiteral("#7C5CFF"), QStringLiteral("#5B3BE8")}));
}

TEST(AuthComponents, WaveGrowsFromFifteenPercentToTheFullWidth)
{
    const double w = 200, h = 30;
    const QList<QPointF> start = WavyUnderline::wave(w, h, 0);
    const QList<QPointF> end = WavyUnderline::wave(w, h, 1);
    ASSERT_FALSE(start.isEmpty());
    EXPECT_EQ(start.size(), 9); // x = 0, 4 … 28, then its end at 30 (0.15 × 200)
    EXPECT_DOUBLE_EQ(start.last().x(), 30);
    EXPECT_EQ(end.size(), 51); // x = 0, 4 … 196, 200
    EXPECT_DOUBLE_EQ(end.last().x(), w);
    EXPECT_DOUBLE_EQ(start.first().y(), h + 4);
    EXPECT_NEAR(end.first().y(), h + 4 + 3.5 * std::sin(std::numbers::pi), 1e-9); // the phase drifted half a wave
    EXPECT_DOUBLE_EQ(end[12].x(), 48);
    EXPECT_NEAR(end[12].y(), h + 4 + 3.5 * std::sin(1.8 * std::numbers::pi * 48 / w + std::numbers::pi), 1e-9);
    // Between its points the wave is drawn straight: it must stay on the curve within a few hundredths of a pixel,
    // also under the narrowest brand name (the compact card's, about 100 px), where it bends the most.
    for (const double progress : {0.0, 0.3, 1.0}) {
        const double narrow = 100;
        const QList<QPointF> points = WavyUnderline::wave(narrow, h, progress);
        for (qsizetype i = 1; i < points.size(); ++i) {
            const QPointF a = points[i - 1], b = points[i];
            EXPECT_LE(b.x() - a.x(), WavyUnderline::kStepPx + 1e-9);
            const double mid = (a.x() + b.x()) / 2;
            const double curve
                = h + 4 + 3.5 * std::sin(1.8 * std::numbers::pi * mid / narrow + std::numbers::pi * progress);
            EXPECT_NEAR((a.y() + b.y()) / 2, curve, 0.03) << progress << " at " << mid;
        }
    }
    // A wave that grows between beats moves its end by what it grew, not by a whole step.
    EXPECT_NEAR(
        WavyUnderline::wave(w, h, 0.01).last().x() - start.last().x(), 0.85 * WavyUnderline::easeInOut(0.01) * w, 1e-9);
    EXPECT_DOUBLE_EQ(WavyUnderline::easeInOut(0.5), 0.5);
    EXPECT_TRUE(WavyUnderline::wave(0, h, 0.5).isEmpty());
}

TEST(AuthComponents, WaveGoesUpAndBackEverySixSeconds)
{
    const struct
    {
        qint64 ms;
        double progress;
    } cases[] = {{0, 0}, {1500, 0.5}, {3000, 1}, {4500, 0.5}, {6000, 0}, {7500, 0.5}, {-1500, 0.5}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(WavyUnderline::progressAt(c.ms), c.progress) << c.ms;
}

// The wave moves on the slow beat, never on every frame of the window, and stands still while the window is
// hidden or minimised; shown again, it goes on from where it stood.
TEST(AuthComponents, WaveStandsStillWhileTheWindowIsHiddenOrMinimised)
{
    QQuickWindow window;
    WavyUnderline wave;
    wave.setRunning(true);
    EXPECT_FALSE(wave.ticking()); // no window yet
    wave.setParentItem(window.contentItem());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(wave.ticking());
    EXPECT_GE(wave.frameInterval(), 50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return wave.progress() > 0; }, 2000));

    window.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.visibility() == QWindow::Minimized; }, 2000));
    EXPECT_FALSE(wave.ticking());
    window.hide();
    EXPECT_FALSE(wave.ticking());
    const double stood = wave.progress();
    window.showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(wave.ticking());
    EXPECT_NEAR(wave.progress(), stood, 0.05);
    wave.setVisible(false);
    EXPECT_FALSE(wave.ticking());
    wave.setVisible(true);
    wave.setRunning(false);
    EXPECT_FALSE(wave.ticking());
}

TEST(AuthComponents, AnimationsLoadAndDraw)
{
    for (const char *name : {"lottie/newmail.json", "lottie/register.json", "lottie/password.json"}) {
        LottieItem item;
        item.setSource(QLatin1String(name));
        ASSERT_TRUE(item.loaded()) << name;
        EXPECT_GT(item.frameCount(), 30) << name;
        const QImage frame = item.renderFrame(10, QSize(90, 90));
        ASSERT_FALSE(frame.isNull());
        int drawn = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                drawn += qAlpha(frame.pixel(x, y)) > 0;
        EXPECT_GT(drawn, 90 * 90 / 10) << name;
    }
    LottieItem missing;
    missing.setSource(QStringLiteral("lottie/none.json"));
    EXPECT_FALSE(missing.loaded());
    EXPECT_TRUE(missing.renderFrame(0, QSize(10, 10)).isNull());
}

TEST(AuthComponents, IconFontHasTheNamedCodePoints)
{
    if (!loadIconFont())
        GTEST_SKIP() << "icon font not in this build (scripts/setup.sh installs it)";
    QFont font(QString::fromLatin1(kIconFontFamily));
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    EXPECT_EQ(raw.familyName(), QString::fromLatin1(kIconFontFamily));
    for (const char32_t cp : {0xE04E, 0xE064, 0xE06C, 0xE06E, 0xE09E, 0xE0B9, 0xE0BA, 0xE0BB, 0xE10B, 0xE10F, 0xE145,
             0xE19F, 0xE1B2, 0xE1F9})
        EXPECT_TRUE(raw.supportsCharacter(cp)) << std::hex << quint32(cp);
}

TEST(AuthComponents, ExternalLinksPassTheFilterOnly)
{
    SignInSession session(nullptr);
    QList<QUrl> opened;
    session.setOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    EXPECT_TRUE(session.openExternal(QStringLiteral("https://policies.google.com/privacy")));
    EXPECT_FALSE(session.openExternal(QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(session.openExternal(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(session.openExternal(QStringLiteral("not a url")));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://policies.google.com/privacy"))});
}

namespace {

// The hint's changes as (time since start, shown text), advancing the clock 5 ms at a time.
struct TypewriterTrace
{
    util::ManualClock clock{0};
    MotionBeat beat{&clock};
    HintTypewriter writer;
    QList<std::pair<qint64, QString>> changes;
    TypewriterTrace(const QString &hint)
    {
        writer.setHint(hint);
        QObject::connect(&writer, &HintTypewriter::shownHintChanged, [this] {
            changes.append({clock.nowMs(), writer.shownHint()});
        });
        writer.start(&beat);
    }
    void run(qint64 ms)
    {
        for (qint64 t = 0; t < ms; t += 5) {
            clock.advance(5);
            EXPECT_LE(clock.pending(), 1); // one beat, never two
        }
    }
};

} // namespace

// The letters keep their pace (65 ms each typed, 35 ms erased, 2 s of rest, 800 ms of pause), but show only on
// the beat: every change falls on a multiple of 100 ms, with every letter due since the beat before.
TEST(HintTypewriter, TypesRestsErasesAndStartsAgainOnTheBeat)
{
    TypewriterTrace trace(QStringLiteral("Анна"));
    trace.run(400 + 4 * 65 + 2000 + 4 * 35 + 800 + 10);
    const QList<std::pair<qint64, QString>> expected = {
        {400, QStringLiteral("А")}, {500, QStringLiteral("Ан")}, // the second letter came due at 465
        {600, QStringLiteral("Анна")}, // 530 and 595
        // the last letter stays 65 ms, then 2 s of rest: the erasing starts at 2660
        {2700, QStringLiteral("Ан")}, {2800, QString()}, // 2660, 2695, then 2730 and 2765
        {3600, QStringLiteral("А")}, // 35 ms after the last letter went, 800 ms of pause
    };
    EXPECT_EQ(trace.changes, expected);
}

// The caret blinks every 600 ms while the hint shows, on the same beat, and stands while the hint is stopped.
TEST(HintTypewriter, CaretBlinksOnTheBeatAndStandsWhenStopped)
{
    TypewriterTrace trace(QStringLiteral("anna.petrova@mail.ru"));
    QList<qint64> blinks;
    QObject::connect(&trace.writer, &HintTypewriter::caretLitChanged, [&] { blinks.append(trace.clock.nowMs()); });
    trace.run(400 + 3 * 600 + 50);
    EXPECT_EQ(blinks, (QList<qint64>{1000, 1600, 2200})); // 600 ms after the first letter, then every 600 ms
    EXPECT_FALSE(trace.writer.caretLit());

    trace.writer.setRunning(false);
    EXPECT_FALSE(trace.writer.moving());
    EXPECT_FALSE(trace.beat.beating()); // nothing else on the beat: no timer at all
    const QString shown = trace.writer.shownHint();
    trace.run(5000);
    EXPECT_EQ(blinks.size(), 3);
    EXPECT_EQ(trace.writer.shownHint(), shown);
    trace.writer.setRunning(true);
    EXPECT_TRUE(trace.beat.beating());
    trace.run(600);
    EXPECT_EQ(blinks.size(), 4);
}

TEST(HintTypewriter, FocusHoldsTheLoopAndANewHintStartsOver)
{
    TypewriterTrace trace(QStringLiteral("anna_petrova"));
    trace.run(400 + 2 * 65 - 5); // "an"
    EXPECT_EQ(trace.writer.shownHint(), QStringLiteral("an"));
    trace.writer.setFocused(true);
    trace.run(3000);
    EXPECT_EQ(trace.writer.shownHint(), QStringLiteral("an")); // idles where it stood
    trace.writer.setFocused(false);
    trace.run(400);
    EXPECT_TRUE(trace.writer.shownHint().startsWith(QStringLiteral("anna_"))); // goes on typing
    trace.writer.setHint(QStringLiteral("Борис"));
    EXPECT_EQ(trace.writer.shownHint(), QString());
    trace.run(300); // at the typing pace of the running loop
    const QString shown = trace.writer.shownHint();
    EXPECT_GE(shown.size(), 4);
    EXPECT_TRUE(QStringLiteral("Борис").startsWith(shown)) << shown.toStdString();
}

TEST(HintTypewriter, FieldGoneEndsTheLoop)
{
    util::ManualClock clock{0};
    MotionBeat beat{&clock};
    auto writer = std::make_unique<HintTypewriter>();
    writer->setHint(QStringLiteral("Анна"));
    writer->start(&beat);
    clock.advance(500);
    writer.reset();
    EXPECT_FALSE(beat.beating());
    clock.advance(10'000);
    EXPECT_EQ(clock.pending(), 0);
}
