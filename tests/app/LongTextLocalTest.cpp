// Text at and over its limit in the real main window against the local service: a paste of megabytes into
// the composer and into the bio is cut to what the service takes and says so, the counter shows near the
// limit, the window keeps answering, and the composer grows from one line to four and then scrolls. A full
// composer stays at its limit against formatting, an input method and a draft set from outside.
#include "AppPeer.h"
#include "LocalAppHarness.h"

#include "state/AppState.h"
#include "state/auth/AuthController.h"
#include "state/composer/ComposerState.h"
#include "state/settings/SettingsState.h"
#include "support/XvfbDisplay.h"
#include "util/TextLimits.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

// About `bytes` of text with every kind of mark-up, lines and all.
QString pastedMegabytes(int bytes)
{
    const QString line = QStringLiteral("строка *жирная* _курсив_ ~зачёркнуто~ `код` ||спойлер|| **ещё** 0123456789\n");
    QString text;
    text.reserve(bytes / 2 + line.size());
    while (text.size() * 2 < bytes)
        text += line;
    return text;
}

QString textOf(QQuickItem *item)
{
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

// The pixels of an item's area that differ clearly from its most common colour: drawn text.
int inkIn(LocalApp &app, QQuickItem *item)
{
    const QImage shot = app.window()->grabWindow();
    const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect()
        & QRect(QPoint(0, 0), shot.size() / app.window()->devicePixelRatio());
    const QColor ground = shot.pixelColor(area.topLeft() + QPoint(1, 1));
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green())
                    + std::abs(c.blue() - ground.blue())
                > 90)
                ++ink;
        }
    return ink;
}

} // namespace

TEST(LongTextLocal, AComposerPasteOverTheLimitIsCutSaysSoAndTheServiceTakesIt)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    QQuickItem *field = anna.find(QStringLiteral("composerField"));
    ASSERT_TRUE(field);
    anna.click(field);

    const QString big = pastedMegabytes(5 * 1024 * 1024);
    QGuiApplication::clipboard()->setText(big);
    QElapsedTimer paste;
    paste.start();
    QTest::keyClick(anna.window(), Qt::Key_V, Qt::ControlModifier);
    const QString held = textOf(field);
    EXPECT_EQ(util::codePointCount(held), util::limits::kMessage);
    EXPECT_TRUE(big.startsWith(held)) << "the start of the paste, as it was";
    QQuickItem *counter = anna.find(QStringLiteral("composerCounter"));
    ASSERT_TRUE(counter);
    EXPECT_EQ(textOf(counter), QStringLiteral("Текст обрезан до 4096 символов"));
    // The window answers: the next frame comes at once.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(anna.window()));
    anna.window()->grabWindow();
    qInfo("paste of %lld characters cut and drawn in %lld ms", qlonglong(big.size()), qlonglong(paste.elapsed()));
    EXPECT_LT(paste.elapsed(), 3000);
    EXPECT_GT(inkIn(anna, anna.find(QStringLiteral("composerScroller"))), 200) << "the field shows its text";

    // Backspace takes the notice away and leaves the counter; typing stops at the limit.
    QTest::keyClick(anna.window(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(anna.window(), Qt::Key_Backspace);
    EXPECT_EQ(textOf(counter), QStringLiteral("4095 / 4096"));
    anna.type(QStringLiteral("ab"));
    EXPECT_EQ(textOf(field), held.left(held.size() - 1) + u'a');
    EXPECT_EQ(textOf(counter), QStringLiteral("4096 / 4096"));
    EXPECT_EQ(counter->property("color").value<QColor>(), QColor(0xE5, 0x48, 0x4D)) << "a full field warns";

    // The service takes all of it.
    const QString sent = textOf(field);
    QTest::keyClick(anna.window(), Qt::Key_Return);
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto page = boris->history(kAnnaBorisChat);
            return !page.messages.empty() && page.messages.back().text == sent.trimmed();
        },
        10000));
    EXPECT_FALSE(counter->isVisible()) << "the emptied field has no counter";
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST(LongTextLocal, TheComposerGrowsFromOneLineToFourAndThenScrolls)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    QQuickItem *composer = anna.find(QStringLiteral("composer"));
    QQuickItem *scroller = anna.find(QStringLiteral("composerScroller"));
    ASSERT_TRUE(composer && scroller);
    anna.click(anna.find(QStringLiteral("composerField")));

    QList<qreal> heights{composer->height()};
    for (int line = 1; line <= 7; ++line) {
        if (line > 1)
            QTest::keyClick(anna.window(), Qt::Key_Return, Qt::ShiftModifier);
        anna.type(QStringLiteral("строка %1").arg(line));
        QTest::qWait(50);
        heights.append(composer->height());
    }
    qInfo("composer heights by line: %s", qPrintable([&] {
        QStringList parts;
        for (qreal h : heights)
            parts << QString::number(h);
        return parts.join(u' ');
    }()));
    EXPECT_EQ(heights[1], heights[0]) << "one line: the field's own height";
    EXPECT_GT(heights[2], heights[1]);
    EXPECT_GT(heights[3], heights[2]);
    EXPECT_GT(heights[4], heights[3]);
    EXPECT_EQ(heights[5], heights[4]) << "no more than four lines";
    EXPECT_EQ(heights[7], heights[4]);
    EXPECT_GT(scroller->property("contentY").toReal(), 0) << "scrolled to the caret";
    const qreal fourLines = scroller->height();
    EXPECT_GT(inkIn(anna, scroller), 200);

    // A full field of one long paragraph stays at four lines and shows its text.
    QTest::keyClick(anna.window(), Qt::Key_A, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(QString(10000, u'ж'));
    QTest::keyClick(anna.window(), Qt::Key_V, Qt::ControlModifier);
    QTest::qWait(100);
    EXPECT_EQ(scroller->height(), fourLines) << "the counter's line comes on top of the field's four";
    QQuickItem *panel = anna.find(QStringLiteral("chatPanel"), 0);
    if (panel)
        EXPECT_LT(composer->height(), panel->height() / 3);
    EXPECT_GT(inkIn(anna, scroller), 200) << "the field shows its text";
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST(LongTextLocal, ABioPasteOverTheLimitIsCutSaysSoAndSaves)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    anna.appState().settings()->setReduceMotion(true);
    anna.appState().settings()->openSettings();
    anna.appState().settings()->setSettingsSection(QStringLiteral("account"));

    // The field is clicked once it stands still.
    QPointer<QQuickItem> input;
    QPointF last(-1, -1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            input = anna.find(QStringLiteral("accountBio_input"), 0);
            if (!input)
                return false;
            const QPointF at = input->mapToScene(QPointF(0, 0));
            const bool still = at == last;
            last = at;
            if (still && !input->hasActiveFocus())
                anna.click(input);
            return input->hasActiveFocus();
        },
        8000));

    // Characters as the service counts them: a pair of surrogates is one.
    QString chunk = QStringLiteral("ёж") + QString::fromUcs4(U"\U0001F642");
    QString big;
    while (big.size() < 10000)
        big += chunk;
    QGuiApplication::clipboard()->setText(big);
    QTest::keyClick(anna.window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(anna.window(), Qt::Key_V, Qt::ControlModifier);
    const QString held = textOf(input);
    EXPECT_EQ(util::codePointCount(held), util::limits::kDescription);
    EXPECT_EQ(held, big.left(340)); // 85 chunks of three characters in four units
    QQuickItem *counter = anna.find(QStringLiteral("accountBio_counter"));
    ASSERT_TRUE(counter);
    EXPECT_EQ(textOf(counter), QStringLiteral("Текст обрезан до 255 символов"));

    QQuickItem *save = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            save = anna.find(QStringLiteral("accountSave"), 0);
            return save && save->opacity() == 1.0;
        },
        8000));
    anna.click(save);
    ASSERT_TRUE(service.waitForLines(QStringLiteral("AuthService/UpdateProfile user=u1 status=0 OK"), 1))
        << service.lines().join(u'\n').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return anna.auth().user() && anna.auth().user()->bio == held; }, 8000));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

// A full composer keeps its limit against everything else that puts text in: a bold that would go over it is
// left out and says why, an input method's commit is cut and says so, and a draft set from outside keeps the
// start that fits; what is sent is what the field shows.
TEST(LongTextLocal, AFullComposerStaysAtItsLimitAgainstFormattingAnInputMethodAndADraftSetFromOutside)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    QQuickItem *field = anna.find(QStringLiteral("composerField"));
    QQuickItem *counter = anna.find(QStringLiteral("composerCounter"), 0);
    ASSERT_TRUE(field);
    anna.click(field);

    const QString full = QString(util::limits::kMessage - 5, u'ж') + QStringLiteral(" word");
    QGuiApplication::clipboard()->setText(full);
    QTest::keyClick(anna.window(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(textOf(field), full);
    counter = anna.find(QStringLiteral("composerCounter"));
    ASSERT_TRUE(counter);
    EXPECT_EQ(textOf(counter), QStringLiteral("4096 / 4096"));

    // Ctrl+B on the word at the caret: its markers do not fit.
    QTest::keyClick(anna.window(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(textOf(field), full) << "nothing typed changes";
    EXPECT_EQ(textOf(counter), QStringLiteral("Не больше 4096 символов"));
    EXPECT_EQ(anna.appState().composer()->draftText(), full);

    // An input method commits over a selection of the word: what fits replaces it.
    QMetaObject::invokeMethod(field, "select", Q_ARG(int, int(full.size()) - 4), Q_ARG(int, int(full.size())));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("longer words"));
    QGuiApplication::sendEvent(anna.window(), &commit);
    const QString committed = full.left(full.size() - 4) + QStringLiteral("long");
    EXPECT_EQ(textOf(field), committed);
    EXPECT_EQ(textOf(counter), QStringLiteral("Текст обрезан до 4096 символов"));

    // A draft set from outside: the field keeps the start that fits, and so does the draft.
    const QString longDraft = QString(util::limits::kMessage + 904, u'д');
    anna.appState().composer()->setDraftText(longDraft);
    EXPECT_TRUE(QTest::qWaitFor([&] { return textOf(field) == longDraft.left(util::limits::kMessage); }, 3000))
        << textOf(field).size();
    EXPECT_EQ(anna.appState().composer()->draftText(), longDraft.left(util::limits::kMessage));
    EXPECT_EQ(textOf(counter), QStringLiteral("Текст обрезан до 4096 символов"));

    QTest::keyClick(anna.window(), Qt::Key_Return);
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto page = boris->history(kAnnaBorisChat);
            return !page.messages.empty() && page.messages.back().text == longDraft.left(util::limits::kMessage);
        },
        10000));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

namespace {

constexpr auto kMiddlePeer = "LongTextPeer.DISABLED_Serve";

} // namespace

// The window on an X display: "middle <bytes>" selects that much text as the primary selection and pastes it with
// the middle button into the composer, answering the characters the field holds and its counter's line;
// "send" presses Enter.
TEST(LongTextPeer, DISABLED_Serve)
{
    const std::unique_ptr<LocalApp> peer = peerAppInChat(kAnnaBorisChat);
    if (!peer)
        return;
    LocalApp &app = *peer;
    servePeerVerbs([&](const QString &verb, const QString &arg) {
        QQuickItem *field = app.find(QStringLiteral("composerField"));
        if (!field) {
            peerSay("no field");
        } else if (verb == QLatin1String("middle")) {
            QClipboard *clipboard = QGuiApplication::clipboard();
            if (!clipboard->supportsSelection()) {
                peerSay("no primary selection");
                return;
            }
            clipboard->setText(pastedMegabytes(arg.toInt()), QClipboard::Selection);
            QTest::mouseClick(app.window(), Qt::MiddleButton, {}, app.centreOf(field));
            QQuickItem *counter = app.find(QStringLiteral("composerCounter"));
            peerSay(
                QStringLiteral("%1|%2").arg(util::codePointCount(textOf(field))).arg(textOf(counter)).toStdString());
        } else if (verb == QLatin1String("send")) {
            QTest::keyClick(app.window(), Qt::Key_Return);
            peerSay(QTest::qWaitFor([&] { return textOf(field).isEmpty(); }, 5000) ? "sent" : "kept");
        }
    });
}

// Megabytes selected elsewhere and pasted with the middle button into the composer of a window on an X display:
// the field takes only the start that fits and says so, at once, and the service stores that.
TEST(LongTextLocal, AMiddleClickPasteOfMegabytesIsCutInTheComposerAtOnce)
{
    if (!testsupport::XvfbDisplay::available())
        GTEST_SKIP() << "Xvfb is not installed";
    testsupport::XvfbDisplay display;
    ASSERT_TRUE(display.start({QStringLiteral("1280x800x24")}));
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    Peer anna;
    anna.env.insert(QStringLiteral("DISPLAY"), display.name());
    anna.env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    ASSERT_TRUE(anna.start(service, kAnna, kMiddlePeer));
    const int bytes = 5 * 1024 * 1024;
    // Before, the field laid the whole paste out and the window stopped answering for minutes.
    EXPECT_EQ(
        anna.ask(QStringLiteral("middle %1").arg(bytes), 20000), QStringLiteral("4096|Текст обрезан до 4096 символов"));
    ASSERT_EQ(anna.ask(QStringLiteral("send")), QStringLiteral("sent"));
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    const QString expected = pastedMegabytes(bytes).left(util::limits::kMessage).trimmed();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto page = boris->history(kAnnaBorisChat);
            return !page.messages.empty() && page.messages.back().text == expected;
        },
        10000));
}
