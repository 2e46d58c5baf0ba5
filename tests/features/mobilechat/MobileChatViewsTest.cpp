// The narrow chat screen over a real application state: the peek's messages and actions, the header's
// counts and thread mode, the thread's rows in the open chat's index space, and the screen on a real window
// (scrolling, the scroll-down button, swipe to reply with the mouse, back).
#include "features/common/AppEnv.h"
#include "features/conversation/MessageListController.h"
#include "features/conversation/MessageRows.h"
#include "features/mobilechat/MobileChatHeaderModel.h"
#include "features/mobilechat/MobileChatPeekModel.h"
#include "features/mobilechat/MobileChatScreenState.h"
#include "features/mobilechat/MobileListTracker.h"
#include "state/ListsFixture.h"
#include "state/chatlist/ChatListState.h"
#include "state/composer/ComposerState.h"
#include "state/messages/JumpState.h"
#include "state/messages/SavedTagsState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"
#include "support/QmlHarness.h"
#include "support/SpinUntil.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

class MobileChatTest : public ListsTest
{
protected:
    void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    // `count` messages, oldest first, one every 5 hours.
    static std::vector<model::Message> history(int count)
    {
        std::vector<model::Message> all;
        for (int i = 1; i <= count; ++i) {
            model::Message m = message(QStringLiteral("m%1").arg(i), i, QStringLiteral("message %1").arg(i));
            m.timeUnix = 1'700'000'000 + qint64(i) * 5 * 3600;
            all.push_back(m);
        }
        return all;
    }
    void openWith(const QString &id, std::vector<model::Message> messages, std::vector<model::Chat> more = {})
    {
        more.insert(more.begin(), timed(id, 10));
        loadChats(more);
        backend.history[id] = std::move(messages);
        open(id);
        ASSERT_TRUE(spinUntil([&] { return app->history()->model()->count() > 0; }));
        settle();
    }
};

TEST_F(MobileChatTest, PeekShowsTheLastThirtyMessagesAndItsPreviewUntilTheyCome)
{
    model::Chat quiet = timed(QStringLiteral("quiet"), 5);
    quiet.prev.clear();
    model::Chat a = timed(QStringLiteral("a"), 9);
    a.prev = QStringLiteral("последнее");
    loadChats({a, quiet});

    mobilechat::MobileChatPeekModel empty;
    empty.setApp(app.get());
    empty.setChatId(QStringLiteral("quiet"));
    settle();
    EXPECT_EQ(empty.emptyText(), QStringLiteral("Нет сообщений"));

    mobilechat::MobileChatPeekModel peek;
    QAbstractItemModelTester tester(peek.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The first page the peek asks for fails: the preview line stands in.
    backend.scriptedPages.push_back(
        services::Result<state::HistoryPageResult>::failure(services::Status::Offline, "down", 14));
    peek.setApp(app.get());
    peek.setChatId(QStringLiteral("a"));
    settle();
    EXPECT_EQ(backend.calls.filter(QStringLiteral("fetchHistory a")).size(), 1);
    EXPECT_EQ(peek.emptyText(), QStringLiteral("последнее"));
    // The messages show as soon as a page comes.
    backend.history[QStringLiteral("a")] = history(45);
    QCoro::waitFor(app->history()->ensureHistory(QStringLiteral("a")));
    ASSERT_TRUE(spinUntil([&] { return peek.rows()->count() > 0; }));
    EXPECT_EQ(peek.rows()->count(), 30);
    EXPECT_EQ(peek.firstIndex(), 15);
    EXPECT_EQ(peek.rows()->messages().front()->id, QStringLiteral("m16"));
    EXPECT_EQ(peek.rows()->messages().back()->id, QStringLiteral("m45"));
    EXPECT_EQ(peek.emptyText(), QString());
    // Nobody opened the chat: the preview leaves the open chat alone.
    EXPECT_EQ(app->nav()->active(), QString());
}

TEST_F(MobileChatTest, PeekActionsRunAtOnceAndClose)
{
    model::Chat guildChannel = timed(QStringLiteral("gch_lost"), 3);
    guildChannel.kind = QStringLiteral("guild_text"); // its guild id is unknown
    loadChats({timed(QStringLiteral("a"), 9), guildChannel});
    mobilechat::MobileChatPeekModel peek;
    peek.setApp(app.get());
    peek.setChatId(QStringLiteral("a"));
    QSignalSpy closed(&peek, &mobilechat::MobileChatPeekModel::closeRequested);
    QSignalSpy opened(&peek, &mobilechat::MobileChatPeekModel::openRequested);

    peek.act(QStringLiteral("archive"));
    EXPECT_EQ(closed.size(), 1);
    EXPECT_TRUE(app->chatList()->archivedChatIds().contains(QStringLiteral("a")));
    // The menu follows the chat's new state.
    EXPECT_EQ(peek.actionRows()[4].label, QStringLiteral("Вернуть из архива"));

    peek.act(QStringLiteral("open"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toString(), QStringLiteral("a"));
    EXPECT_EQ(closed.size(), 2);

    // A guild channel without its guild leaves through the chat list, at once and without asking.
    peek.setChatId(QStringLiteral("gch_lost"));
    ASSERT_EQ(peek.actionRows().back().label, QStringLiteral("Выйти из сервера"));
    peek.act(QStringLiteral("leave"));
    settle();
    EXPECT_EQ(app->chatList()->find(QStringLiteral("gch_lost")), nullptr);
}

TEST_F(MobileChatTest, HeaderCountsOtherChatsAndTurnsIntoTheThreadHeader)
{
    model::Chat b = timed(QStringLiteral("b"), 8);
    b.unread = 3;
    model::Chat muted = timed(QStringLiteral("muted"), 7);
    muted.unread = 5;
    muted.mute = true;
    std::vector<model::Message> all = history(5);
    all[2].setThreadRootId(QStringLiteral("m1"));
    all[4].setThreadRootId(QStringLiteral("m1"));
    all[0].setThreadRootId(QStringLiteral("m1")); // the root post itself
    openWith(QStringLiteral("a"), all, {b, muted});

    mobilechat::MobileChatHeaderModel header;
    header.setApp(app.get());
    EXPECT_EQ(header.unreadElsewhere(), 3);
    EXPECT_EQ(header.title(), QStringLiteral("Chat a"));
    EXPECT_FALSE(header.thread());

    // A direct chat whose peer is unknown: the identity leads nowhere.
    header.openIdentity();
    EXPECT_FALSE(app->nav()->profileUserId());

    app->tags()->setThreadRootId(QStringLiteral("m1"));
    EXPECT_TRUE(header.thread());
    EXPECT_EQ(header.title(), QStringLiteral("Обсуждение"));
    EXPECT_EQ(header.subtitle(), QStringLiteral("2 комментария"));
    EXPECT_FALSE(header.canCall());
    header.closeThread();
    EXPECT_FALSE(header.thread());
    EXPECT_EQ(header.title(), QStringLiteral("Chat a"));
}

TEST_F(MobileChatTest, ThreadRowsUseTheChatsIndexesAndFollowEveryChange)
{
    // The root m1 names no thread of its own, as the service sends it; it opens its thread all the same.
    std::vector<model::Message> all = history(6);
    for (int i : {2, 4})
        all[size_t(i)].setThreadRootId(QStringLiteral("m1"));
    openWith(QStringLiteral("a"), all);
    conversation::MessageRows rows;
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    rows.setApp(app.get());
    EXPECT_EQ(rows.rowCount(), 6);
    EXPECT_EQ(rows.messageIndex(4), 4);

    app->tags()->setThreadRootId(QStringLiteral("m1"));
    ASSERT_TRUE(rows.thread());
    ASSERT_EQ(rows.rowCount(), 3);
    const auto idAt = [&](int row) { return rows.index(row, 0).data(state::MessageListModel::IdRole).toString(); };
    EXPECT_EQ(idAt(2), QStringLiteral("m5"));
    // The row's message index is the chat's, the one its actions and keys use.
    EXPECT_EQ(rows.index(2, 0).data(state::MessageListModel::MessageIndexRole).toInt(), 4);
    EXPECT_EQ(rows.rowOfMessage(4), 2);
    EXPECT_EQ(rows.rowOfMessage(3), -1);

    // A change in the middle of the thread reaches its row, even when nothing else moves.
    QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
    const state::MessagePtr middle = app->history()->findById(QStringLiteral("a"), QStringLiteral("m3"));
    middle->text = QStringLiteral("edited");
    app->history()->refresh(QStringLiteral("a"), middle.get());
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.back()[0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(rows.index(1, 0).data(state::MessageListModel::TextRole).toString(), QStringLiteral("edited"));

    // A message outside the thread in front of it moves every index, not the rows.
    auto older = std::make_shared<model::Message>(message(QStringLiteral("m0"), 0));
    older->timeUnix = 1'600'000'000;
    app->history()->takeOlderPage(QStringLiteral("a"), {older}, false);
    settle();
    EXPECT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.index(2, 0).data(state::MessageListModel::MessageIndexRole).toInt(), 5);

    // A new comment comes in as a row of its own.
    auto comment = std::make_shared<model::Message>(message(QStringLiteral("m7"), 7));
    comment->setThreadRootId(QStringLiteral("m1"));
    comment->timeUnix = 1'800'000'000;
    app->history()->append(QStringLiteral("a"), comment);
    EXPECT_EQ(rows.rowCount(), 4);
    EXPECT_EQ(idAt(3), QStringLiteral("m7"));

    app->tags()->setThreadRootId(QString());
    EXPECT_FALSE(rows.thread());
    EXPECT_EQ(rows.rowCount(), 8);
}

TEST_F(MobileChatTest, ScreenKeepsRoomForTheComposerOnlyWhereTheUserMayPostAndForTheOpenBars)
{
    model::Chat channel = timed(QStringLiteral("ch"), 5);
    channel.group = true;
    channel.kind = QStringLiteral("channel");
    channel.ownerId = QStringLiteral("someone else");
    loadChats({timed(QStringLiteral("a"), 9), channel});
    mobilechat::MobileChatScreenState screen;
    screen.setApp(app.get());
    screen.setBottomPadding(8);
    open(QStringLiteral("a"));
    EXPECT_TRUE(screen.canPost());
    EXPECT_EQ(screen.bottomReserve(), 70 + 8); // the composer has not been measured yet
    screen.setComposerHeight(64);
    EXPECT_EQ(screen.bottomReserve(), 64);
    open(QStringLiteral("ch"));
    EXPECT_FALSE(screen.canPost());
    EXPECT_EQ(screen.bottomReserve(), 8 + 8);

    EXPECT_EQ(screen.topReserve(), 56);
    app->jumps()->openChatSearch();
    EXPECT_EQ(screen.topReserve(), 56 + 52);
}

class MobileChatScreenTest : public MobileChatTest
{
protected:
    QQmlEngine engine;
    std::unique_ptr<QmlWarnings> warnings;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> screen;

    void show(QSize size = {420, 800}, const char *view = "MobileChatScreen", QVariantMap properties = {})
    {
        warnings = std::make_unique<QmlWarnings>(engine);
        common::AppEnv::of(&engine)->setAppState(app.get());
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/MobileChat/qml/%1.qml").arg(QString::fromLatin1(view))));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        screen.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties)));
        ASSERT_TRUE(screen);
        window.resize(size);
        screen->setParentItem(window.contentItem());
        screen->setSize(QSizeF(size));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        settle();
    }
    void TearDown() override
    {
        screen.reset();
        EXPECT_TRUE(!warnings || warnings->lines().isEmpty()) << warnings->text().toStdString();
        MobileChatTest::TearDown();
    }
    QQuickItem *find(const QString &name) const { return findItem(window.contentItem(), name); }
    QQuickItem *list() const { return find(QStringLiteral("messageList")); }
    conversation::MessageListController *controller() const
    {
        return screen->findChild<conversation::MessageListController *>();
    }
    mobilechat::MobileListTracker *tracker() const { return screen->findChild<mobilechat::MobileListTracker *>(); }
    QPoint centre(QQuickItem *item) const
    {
        return item->mapToScene({item->width() / 2, item->height() / 2}).toPoint();
    }
    // A mouse drag in small steps, as a finger would move.
    void drag(QPoint from, QPoint by)
    {
        QTest::mousePress(&window, Qt::LeftButton, {}, from);
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            QTest::mouseMove(&window, from + by * i / steps, 8);
        }
        QTest::mouseRelease(&window, Qt::LeftButton, {}, from + by, 8);
        settle();
    }
    void appendIncoming(const QString &id)
    {
        auto m = std::make_shared<model::Message>(message(id, 100000, QStringLiteral("new")));
        m->timeUnix = 1'800'000'000;
        app->history()->append(app->nav()->active(), m);
        settle();
    }
};

TEST_F(MobileChatScreenTest, ScrollingShrinksTheHeaderAndTheButtonCountsWhatCameInBelow)
{
    openWith(QStringLiteral("a"), history(200));
    show();
    ASSERT_TRUE(controller()->atBottom());
    QQuickItem *button = find(QStringLiteral("mobileScrollDown"));
    EXPECT_FALSE(button->isVisible());
    EXPECT_EQ(tracker()->headerShrink(), 0);
    EXPECT_EQ(find(QStringLiteral("mobileChatHeader"))->property("controlHeight").toDouble(), 46);

    // Dragging the rows down moves away from the newest message.
    drag({210, 300}, {0, 420});
    ASSERT_FALSE(controller()->atBottom());
    EXPECT_TRUE(spinUntil([&] { return button->isVisible() && button->opacity() == 1; }, 2000));
    EXPECT_EQ(tracker()->headerShrink(), 1);
    EXPECT_EQ(find(QStringLiteral("mobileChatHeader"))->property("controlHeight").toDouble(), 38);

    // Incoming messages meanwhile are counted on the button; the view stays where it is.
    ASSERT_TRUE(spinUntil([&] { return !list()->property("moving").toBool(); }, 3000));
    settle();
    const double y = list()->property("contentY").toDouble();
    appendIncoming(QStringLiteral("n1"));
    appendIncoming(QStringLiteral("n2"));
    EXPECT_EQ(tracker()->newCount(), 2);
    EXPECT_NEAR(list()->property("contentY").toDouble(), y, 1.0); // the rows keep their place, to the pixel
    QQuickItem *badge = find(QStringLiteral("mobileScrollDownBadge"));
    ASSERT_TRUE(badge && badge->isVisible());

    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(button));
    EXPECT_TRUE(spinUntil([&] { return controller()->atBottom() && list()->property("atYEnd").toBool(); }, 3000));
    EXPECT_EQ(tracker()->newCount(), 0);
    EXPECT_TRUE(spinUntil([&] { return tracker()->headerShrink() == 0; }, 2000));
}

TEST_F(MobileChatScreenTest, SwipingARowLeftFarEnoughRepliesToIt)
{
    openWith(QStringLiteral("a"), history(12));
    show();
    QQuickItem *row = find(QStringLiteral("mobileSwipeRow_m12"));
    ASSERT_TRUE(row);
    const QPoint at = centre(row);

    // 51 pixels springs back without a reply.
    drag(at, {-51, 0});
    EXPECT_FALSE(app->composer()->replyTo());
    EXPECT_EQ(row->property("offset").toDouble(), 0);

    // Further than 72 the row stops; released past 52 it replies to its own message.
    QTest::mousePress(&window, Qt::LeftButton, {}, at);
    for (int dx = 10; dx <= 100; dx += 10)
        QTest::mouseMove(&window, at - QPoint(dx, 0), 8);
    EXPECT_EQ(row->property("offset").toDouble(), -72);
    EXPECT_TRUE(row->property("armed").toBool());
    QTest::mouseRelease(&window, Qt::LeftButton, {}, at - QPoint(100, 0), 8);
    settle();
    ASSERT_TRUE(app->composer()->replyTo());
    EXPECT_EQ(app->composer()->replyTo()->msgId, QStringLiteral("m12"));

    // A vertical drag over a row scrolls and never replies.
    app->composer()->setReplyTo(std::nullopt);
    drag(at, {-4, -200});
    EXPECT_FALSE(app->composer()->replyTo());
}

TEST_F(MobileChatScreenTest, BackLeavesTheChatOrTheThread)
{
    std::vector<model::Message> all = history(8);
    for (int i : {0, 3, 6})
        all[size_t(i)].setThreadRootId(QStringLiteral("m1"));
    openWith(QStringLiteral("a"), all);
    show();
    QSignalSpy back(screen.get(), SIGNAL(back()));
    QQuickItem *backButton = find(QStringLiteral("mobileHeaderBack"));
    ASSERT_TRUE(backButton);

    app->tags()->setThreadRootId(QStringLiteral("m1"));
    settle();
    // In the thread the list shows the thread's messages and a jump finds them by the chat's own keys.
    EXPECT_TRUE(find(QStringLiteral("mobileSwipeRow_m7")));
    EXPECT_FALSE(findVisibleItem(window.contentItem(), QStringLiteral("mobileSwipeRow_m8")));
    app->jumps()->setJumpTarget(QStringLiteral("m4"));
    settle();
    EXPECT_EQ(app->jumps()->jumpTarget(), std::nullopt);
    EXPECT_EQ(controller()->highlightRow(), 1);
    EXPECT_FALSE(findVisibleItem(window.contentItem(), QStringLiteral("mobileHeaderSearch")));

    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(backButton));
    settle();
    EXPECT_TRUE(app->tags()->threadRootId().isEmpty());
    EXPECT_EQ(back.size(), 0);
    EXPECT_TRUE(findVisibleItem(window.contentItem(), QStringLiteral("mobileHeaderSearch")));

    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(backButton));
    EXPECT_EQ(back.size(), 1);
    // Going back is the shell's: the chat stays the open one.
    EXPECT_EQ(app->nav()->active(), QStringLiteral("a"));
}

TEST_F(MobileChatScreenTest, PeekMenuActsAndTheCardOpensTheChatWithItsPlace)
{
    loadChats({timed(QStringLiteral("a"), 9), timed(QStringLiteral("b"), 8)});
    backend.history[QStringLiteral("a")] = history(3);
    show({420, 800}, "MobileChatPeek", {{QStringLiteral("chatId"), QStringLiteral("a")}});
    QSignalSpy closed(screen.get(), SIGNAL(closeRequested()));
    QSignalSpy opened(screen.get(), SIGNAL(openRequested(QString, QVariant)));
    ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("messageRow_m3")) != nullptr; }, 3000));
    ASSERT_TRUE(spinUntil([&] { return screen->opacity() == 1; }, 2000)); // faded in, the card at full size

    QQuickItem *mute = find(QStringLiteral("peekAction_mute"));
    ASSERT_TRUE(mute);
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(mute));
    settle();
    EXPECT_EQ(closed.size(), 1);
    EXPECT_TRUE(app->chatList()->find(QStringLiteral("a"))->mute);

    QQuickItem *card = find(QStringLiteral("mobileChatPeekCard"));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre(card));
    settle();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toString(), QStringLiteral("a"));
    const QRectF rect = opened[0][1].toRectF();
    EXPECT_EQ(rect, QRectF(card->mapToScene({0, 0}), card->size()));

    // A tap beside the card and the menu only closes.
    QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(closed.size(), 3);
    EXPECT_EQ(app->nav()->active(), QString());
}

} // namespace
