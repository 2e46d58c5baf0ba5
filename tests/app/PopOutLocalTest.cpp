// The chat menu's "Открыть в новом окне", clicked as a user would at 1180×760 against the local service: the
// chat opens in a pop-out window with its own state and session while the main window keeps the chat it shows;
// a message typed there reaches the other side; popping out another chat replaces the window, and the strip's
// cross closes it.
#include "LocalAppHarness.h"

#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"
#include "support/QmlHarness.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

// The id of the app's shown pop-out window, waiting up to timeoutMs for one other than `other`; 0 for none.
quint64 popOut(LocalApp &app, int timeoutMs, quint64 other = 0)
{
    quint64 found = 0;
    (void)QTest::qWaitFor(
        [&] {
            for (quint64 id : app.facility().windowIds()) {
                app::WindowHost *window
                    = app.facility().routedKind(id) == app::WindowKind::FullChat ? app.facility().window(id) : nullptr;
                if (window && id != other && window->view() && window->view()->isVisible())
                    found = id;
            }
            return found != 0;
        },
        timeoutMs);
    return found;
}

// The text of the visible item of that name in the view, waiting up to 15 s for `wanted`.
QString awaitText(QQuickView *view, const QString &objectName, const QString &wanted)
{
    QString text;
    (void)QTest::qWaitFor(
        [&] {
            QQuickItem *item = findVisibleItem(view->contentItem(), objectName);
            text = item ? item->property("text").toString() : QString();
            return text == wanted;
        },
        15000);
    return text;
}

void clickIn(QQuickView *view, const QString &objectName)
{
    QQuickItem *item = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (item = findVisibleItem(view->contentItem(), objectName)); }, 10000))
        << objectName.toStdString();
    view->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view, 5000));
    QTest::mouseClick(
        view, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

void popOutFromMenu(LocalApp &app, const QString &chatId)
{
    QQuickItem *row = app.find(QStringLiteral("chatRow_") + chatId);
    ASSERT_TRUE(row);
    QTest::mouseClick(app.window(), Qt::RightButton, {}, app.centreOf(row));
    ASSERT_TRUE(app.clickNamed(QStringLiteral("ctx_open")));
}

} // namespace

TEST(PopOutLocal, TheChatMenuOpensTheChatInAWindowOfItsOwn)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaVeraChat));

    ASSERT_NO_FATAL_FAILURE(popOutFromMenu(anna, kAnnaBorisChat));
    const quint64 first = popOut(anna, 10000);
    ASSERT_NE(first, 0u);
    app::WindowHost *popped = anna.facility().window(first);
    QQuickView *view = popped->view();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("contextMenu"), 0); }, 3000));
    // Its own session restores from the stored token, loads its list and opens the chat under its header.
    EXPECT_EQ(awaitText(view, QStringLiteral("headerName"), QStringLiteral("Борис Ковалёв")),
        QStringLiteral("Борис Ковалёв"));
    state::AppState *poppedState = common::AppEnv::of(popped->engine())->appState();
    ASSERT_TRUE(poppedState);
    EXPECT_NE(poppedState, &anna.appState());
    // The main window keeps its chat.
    EXPECT_EQ(anna.appState().nav()->active(), kAnnaVeraChat);
    EXPECT_EQ(awaitText(anna.window(), QStringLiteral("headerName"), QStringLiteral("Вера Лебедева")),
        QStringLiteral("Вера Лебедева"));

    // Typed and sent in the pop-out: Boris receives it.
    const QString text = QStringLiteral("Hello from the window");
    ASSERT_NO_FATAL_FAILURE(clickIn(view, QStringLiteral("composerField")));
    for (const QChar c : text) {
        const Qt::Key key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, view, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, view, key, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QString &e : std::as_const(boris->events))
                if (e.startsWith(QStringLiteral("message:") + kAnnaBorisChat) && e.endsWith(text))
                    return true;
            return false;
        },
        10000));

    // Another chat popped out replaces the window.
    ASSERT_NO_FATAL_FAILURE(popOutFromMenu(anna, kLongHistoryChat));
    const quint64 secondId = popOut(anna, 10000, first);
    ASSERT_NE(secondId, 0u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna.facility().window(first); }, 5000));
    app::WindowHost *second = anna.facility().window(secondId);
    ASSERT_TRUE(second);
    state::AppState *secondState = common::AppEnv::of(second->engine())->appState();
    ASSERT_TRUE(secondState);
    EXPECT_TRUE(QTest::qWaitFor([&] { return secondState->nav()->active() == kLongHistoryChat; }, 15000));

    // The strip's cross closes it.
    ASSERT_NO_FATAL_FAILURE(clickIn(second->view(), QStringLiteral("stripClose")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna.facility().window(secondId); }, 5000));
    EXPECT_EQ(anna.appState().nav()->active(), kAnnaVeraChat);
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

// A message sent from the pop-out window shows in the main window as the user's own, with its tick.
TEST(PopOutLocal, AMessageSentFromThePopOutHasItsTickInTheMainWindow)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaVeraChat));
    ASSERT_NO_FATAL_FAILURE(popOutFromMenu(anna, kAnnaBorisChat));
    const quint64 id = popOut(anna, 10000);
    ASSERT_NE(id, 0u);
    QQuickView *view = anna.facility().window(id)->view();
    ASSERT_EQ(awaitText(view, QStringLiteral("headerName"), QStringLiteral("Борис Ковалёв")),
        QStringLiteral("Борис Ковалёв"));

    const QString text = QStringLiteral("Sent from the pop out");
    ASSERT_NO_FATAL_FAILURE(clickIn(view, QStringLiteral("composerField")));
    for (const QChar c : text) {
        const Qt::Key key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, view, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, view, key, QString(c), Qt::NoModifier);
    }
    QTest::keyClick(view, Qt::Key_Return);

    // In the main window, once the chat is opened there: one row of it, the user's own, with the sent tick beside it.
    // The main window's chat row: the message as the user's own, with its tick.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *row = anna.find(QStringLiteral("chatRow_") + kAnnaBorisChat, 0);
            return row && row->property("checks").toInt() > 0;
        },
        10000));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    QString messageId;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const state::MessageList *list = anna.appState().history()->list(kAnnaBorisChat);
            if (!list)
                return false;
            int rows = 0;
            for (const state::MessagePtr &m : *list)
                if (m->text == text) {
                    ++rows;
                    messageId = m->id.value_or(QString());
                }
            return rows == 1 && !messageId.isEmpty();
        },
        10000));
    const state::MessagePtr shown = anna.appState().history()->findById(kAnnaBorisChat, messageId);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->out);
    ASSERT_TRUE(bubbleOf(anna, messageId));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *row = anna.find(QStringLiteral("messageRow_") + messageId, 0);
            return row
                && (findVisibleItem(row, QStringLiteral("sentCheck"))
                    || findVisibleItem(row, QStringLiteral("readChecks")));
        },
        5000));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
