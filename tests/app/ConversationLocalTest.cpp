// The conversation panel of the real main window against the real local service: sending from the composer,
// the other side's message, typing and read mark arriving live, and paging back through a long history
// without the rows in view moving.
#include "LocalAppHarness.h"

#include "state/AppState.h"
#include "state/live/ChatLabels.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"
#include "support/QmlHarness.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace apptest;

namespace {

state::MessageListModel &rows(LocalApp &app)
{
    return *app.appState().history()->model();
}

// The topmost row of the list in view: its message id and its top edge in the window.
std::pair<QString, double> topRowInView(LocalApp &app, QQuickItem *list)
{
    // The top row in view and its bottom edge: the row's own head (sender name, day gap) may change when
    // older messages of the same run come in front, its text must not move.
    std::pair<QString, double> best{QString(), 0};
    double bestTop = 1e9;
    const double viewTop = list->mapToScene({0, 0}).y() + list->property("topMargin").toDouble();
    QQuickItem *content = list->property("contentItem").value<QQuickItem *>();
    for (QQuickItem *child : content->childItems()) {
        // Rows are known by the model roles they take, whatever the row delegate.
        const QString id = child->property("messageId").toString();
        if (id.isEmpty() || !child->isVisible())
            continue;
        const double y = child->mapToScene({0, 0}).y();
        if (y >= viewTop && y < bestTop) {
            bestTop = y;
            best = {id, y + child->height()};
        }
    }
    (void)app;
    return best;
}

// The top row in view before the list is moved to its edge stays where it was once the page came.
void expectRowStaysPut(LocalApp &app, QQuickItem *list, const char *edge, const std::function<bool()> &came)
{
    QMetaObject::invokeMethod(list, edge);
    QCoreApplication::processEvents();
    const auto [row, y] = topRowInView(app, list);
    ASSERT_FALSE(row.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor(came, 10000)) << edge << ", top row " << row.toStdString();
    // Rows around it finish their parts and group heads after the page went in: give them time.
    QTest::qWait(150);
    QQuickItem *same = nullptr;
    for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems())
        if (child->isVisible() && child->property("messageId").toString() == row)
            same = child;
    ASSERT_TRUE(same) << row.toStdString();
    EXPECT_NEAR(same->mapToScene({0, 0}).y() + same->height(), y, 1) << row.toStdString() << " " << edge;
}

// The seeded service, Anna's window signed in, and Boris as a plain client on the other side.
class ConversationLocal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(service.startSeeded());
        annaApp = std::make_unique<LocalApp>(service);
        ASSERT_TRUE(annaApp->window());
        ASSERT_TRUE(annaApp->signInDirect(kAnna));
        boris = service.client(kBoris);
        ASSERT_TRUE(boris);
    }

    LocalService service;
    std::unique_ptr<LocalApp> annaApp;
    std::unique_ptr<localtest::Session> boris;
};

} // namespace

TEST_F(ConversationLocal, SendTypingReadMarksAndALongHistory)
{
    LocalApp &anna = *annaApp;

    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    QQuickItem *field = anna.find(QStringLiteral("composerField"));
    ASSERT_TRUE(field);
    anna.click(field);
    const QString text = QStringLiteral("Привет, Борис");
    anna.type(text);
    EXPECT_EQ(anna.appState().composer()->draftText(), text);

    // Enter: the message is in the list at once, before any answer of the service.
    const int before = rows(anna).count();
    QTest::keyClick(anna.window(), Qt::Key_Return);
    ASSERT_EQ(rows(anna).count(), before + 1);
    EXPECT_EQ(rows(anna).messages().back()->text, text);
    EXPECT_TRUE(field->property("text").toString().isEmpty());
    QCoreApplication::processEvents();
    QQuickItem *list = anna.find(QStringLiteral("messageList"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(findText(list, text));

    // The other side has it within a second.
    QElapsedTimer took;
    took.start();
    const QString tail = QLatin1Char(':') + text;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QString &e : std::as_const(boris->events))
                if (e.startsWith(QStringLiteral("message:") + kAnnaBorisChat) && e.endsWith(tail))
                    return true;
            return false;
        },
        1000))
        << "after " << took.elapsed() << " ms";

    // Boris types: Anna's header says so.
    boris->typing(kAnnaBorisChat);
    QQuickItem *subtitle = anna.find(QStringLiteral("headerSubtitle"));
    ASSERT_TRUE(subtitle);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return subtitle->property("text").toString() == anna.appState().labels()->typingLine(kAnnaBorisChat)
                && !subtitle->property("text").toString().isEmpty();
        },
        5000))
        << subtitle->property("text").toString().toStdString();

    // Boris reads: Anna's last message gets both ticks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rows(anna).messages().back()->id.value_or(QString()).isEmpty(); }, 5000));
    boris->markRead(kAnnaBorisChat, 1, rows(anna).messages().back()->seq);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return anna.appState().labels()->lastOutgoingChecks(kAnnaBorisChat) == 2; }, 5000));

    // The long history: scrolling to the top brings older pages in while the rows in view stay put.
    ASSERT_TRUE(anna.openChat(kLongHistoryChat));
    list = anna.find(QStringLiteral("messageList"));
    ASSERT_TRUE(list);
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        expectRowStaysPut(anna, list, "positionViewAtBeginning",
            [&, count = rows(anna).count()] { return rows(anna).count() > count; });
    }
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

namespace {

// How far the newest row's lower edge lies below the top of the composer's margin (positive: hidden).
double newestHiddenBy(LocalApp &app, QQuickItem *list)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, rows(app).count() - 1));
    if (!item)
        return 1e9;
    const double bottom = item->mapToScene({0, item->height()}).y();
    return bottom - (list->mapToScene({0, list->height()}).y() - list->property("bottomMargin").toDouble());
}

} // namespace

TEST_F(ConversationLocal, SentMessagesStayAboveTheComposerInAChatOpenedAtItsFirstUnread)
{
    LocalApp &anna = *annaApp;
    const QString group = QStringLiteral("g4"); // five unread: opens at the first of them
    ASSERT_TRUE(anna.openChat(group));
    QQuickItem *list = anna.find(QStringLiteral("messageList"));
    ASSERT_TRUE(list);
    QQuickItem *field = anna.find(QStringLiteral("composerField"));
    ASSERT_TRUE(field);
    anna.click(field);
    for (const QString &text : {QStringLiteral("first one"), QStringLiteral("second one")}) {
        anna.type(text);
        const int before = rows(anna).count();
        QTest::keyClick(anna.window(), Qt::Key_Return);
        ASSERT_EQ(rows(anna).count(), before + 1);
        EXPECT_LE(newestHiddenBy(anna, list), 0.5) << "at once: " << text.toStdString();
        // The service's answer changes the row's meta (time, ticks): it stays in sight.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !rows(anna).messages().back()->id.value_or(QString()).isEmpty(); }, 5000));
        QTest::qWait(100);
        EXPECT_LE(newestHiddenBy(anna, list), 0.5) << "answered: " << text.toStdString();
        EXPECT_TRUE(list->property("atYEnd").toBool());
        QTest::qWait(1300); // past the send guard
    }
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

namespace {

// The seqs of the shown rows rise one by one: nothing missing, nothing twice.
bool rowsContiguous(LocalApp &app)
{
    const state::MessageList &shown = rows(app).messages();
    for (size_t i = 1; i < shown.size(); ++i)
        if (shown[i]->seq != shown[i - 1]->seq + 1)
            return false;
    return !shown.empty();
}

} // namespace

TEST_F(ConversationLocal, ALongHistoryScrolledBackKeepsAWindowThatTheJumpButtonAndASendTakeToTheNewest)
{
    using state::HistoryState;
    LocalApp &anna = *annaApp;
    ASSERT_TRUE(anna.openChat(kLongHistoryChat));
    QQuickItem *list = anna.find(QStringLiteral("messageList"));
    ASSERT_TRUE(list);
    state::HistoryState &history = *anna.appState().history();
    const QString newest = QStringLiteral("Сообщение №10000");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownCaption(anna, newest); }, 5000));

    // Up to the top, page after page, until the window gives its newest rows back.
    const auto scrollUpUntil = [&](const std::function<bool()> &done) {
        for (int step = 0; step < 400 && !done(); ++step) {
            QMetaObject::invokeMethod(list, "positionViewAtBeginning");
            QTest::qWait(20);
        }
        return done();
    };
    ASSERT_TRUE(scrollUpUntil([&] { return history.hasNewerHistory(kLongHistoryChat); }));
    ASSERT_TRUE(
        scrollUpUntil([&] { return rows(anna).messages().front()->seq < 10000 - 2 * HistoryState::kWindowRows; }));
    // A page in front while the newest rows go.
    expectRowStaysPut(anna, list, "positionViewAtBeginning",
        [&, front = rows(anna).messages().front()->seq] { return rows(anna).messages().front()->seq < front; });
    EXPECT_LE(rows(anna).count(), HistoryState::kWindowRows);
    EXPECT_TRUE(rowsContiguous(anna));
    EXPECT_EQ(history.list(kLongHistoryChat)->back()->text, newest) << "the newest stays for the chat list";
    QQuickItem *jump = anna.find(QStringLiteral("jumpToBottom"));
    ASSERT_TRUE(jump);
    EXPECT_TRUE(QTest::qWaitFor([&] { return jump->opacity() > 0.99; }, 2000)) << "shown away from the newest";

    // Down again: the pages after the window come in below the rows in view, its oldest rows go above them,
    // and the rows in view stay put.
    const qint64 lastBefore = rows(anna).messages().back()->seq;
    expectRowStaysPut(anna, list, "positionViewAtEnd",
        [&, front = rows(anna).messages().front()->seq] { return rows(anna).messages().front()->seq > front; });
    EXPECT_EQ(rows(anna).count(), HistoryState::kWindowRows);
    for (int step = 0; step < 200 && rows(anna).messages().back()->seq < lastBefore + 3 * HistoryState::kPageSize;
         ++step) {
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTest::qWait(20);
    }
    EXPECT_GE(rows(anna).messages().back()->seq, lastBefore + 3 * HistoryState::kPageSize);
    EXPECT_TRUE(rowsContiguous(anna));
    EXPECT_TRUE(history.hasNewerHistory(kLongHistoryChat));

    // Boris writes meanwhile: the message waits with the newest, out of the window.
    const int shown = rows(anna).count();
    ASSERT_TRUE(boris->send(kLongHistoryChat, QStringLiteral("Ты где?")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return history.list(kLongHistoryChat)->back()->text == QStringLiteral("Ты где?"); }, 5000));
    EXPECT_EQ(rows(anna).count(), shown);

    // The jump button: the newest messages, shown at the bottom.
    anna.click(jump);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownCaption(anna, QStringLiteral("Ты где?")); }, 5000));
    EXPECT_FALSE(history.hasNewerHistory(kLongHistoryChat));
    EXPECT_LE(rows(anna).count(), HistoryState::kPageSize + 1);
    EXPECT_TRUE(rowsContiguous(anna));
    EXPECT_TRUE(QTest::qWaitFor([&] { return jump->opacity() < 0.01; }, 2000));

    // Back up into the window, then a send from the composer: the list goes to the newest with it.
    ASSERT_TRUE(scrollUpUntil([&] { return history.hasNewerHistory(kLongHistoryChat); }));
    QQuickItem *field = anna.find(QStringLiteral("composerField"));
    ASSERT_TRUE(field);
    anna.click(field);
    anna.type(QStringLiteral("Здесь"));
    QTest::keyClick(anna.window(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownCaption(anna, QStringLiteral("Здесь")); }, 5000));
    EXPECT_FALSE(history.hasNewerHistory(kLongHistoryChat));
    EXPECT_TRUE(shownCaption(anna, QStringLiteral("Ты где?")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const QString &e : std::as_const(boris->events))
                if (e.startsWith(QStringLiteral("message:") + kLongHistoryChat) && e.endsWith(QStringLiteral(":Здесь")))
                    return true;
            return false;
        },
        5000));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
