// The sidebar's chat list on the real main window against the real local service: finding the other account
// by its handle and opening the chat, dragging a pinned chat to a new place, and a message from the other side
// moving its chat to the top with a raised unread badge.
#include "LocalAppHarness.h"

#include "app/windows/WindowFacility.h"

#include "state/AppState.h"
#include "state/chatlist/ChatListOrder.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/SearchState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/ChatListModel.h"
#include "state/stores/OverlayState.h"
#include "util/EqShare.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

const QString kGroup = QStringLiteral("g4"); // "Общий чат": Anna, Boris and Vera

QStringList shownOrder(const state::AppState &app)
{
    QStringList ids;
    const auto *model = const_cast<state::AppState &>(app).order()->folderModel();
    for (int i = 0; i < model->rowCount(); ++i)
        ids << model->data(model->index(i, 0), state::ChatListModel::IdRole).toString();
    return ids;
}

// The line drawn under a chat's name in the sidebar.
QString rowLine(const LocalApp &app, const QString &chatId)
{
    QQuickItem *row = app.find(QStringLiteral("chatRow_") + chatId, 0);
    if (!row)
        return {};
    for (QQuickItem *item : row->findChildren<QQuickItem *>())
        if (item->objectName() == QLatin1String("rowPreview"))
            return item->property("text").toString();
    return {};
}

class ChatListLocal : public ::testing::Test
{
protected:
    LocalService service;
    std::unique_ptr<LocalApp> anna;

    void SetUp() override
    {
        ASSERT_TRUE(service.startSeeded());
        anna = std::make_unique<LocalApp>(service);
        ASSERT_TRUE(anna->window());
        ASSERT_TRUE(anna->signInDirect(kAnna));
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownOrder(anna->appState()).size() >= 5; }, 10000));
    }
    void TearDown() override
    {
        if (anna) {
            EXPECT_TRUE(anna->warnings().isEmpty()) << anna->warnings().join(u'\n').toStdString();
        }
    }
    QQuickItem *row(const QString &chatId, int timeoutMs = 5000) const
    {
        return anna->find(QStringLiteral("chatRow_") + chatId, timeoutMs);
    }
};

} // namespace

TEST_F(ChatListLocal, SearchTheOtherAccountByHandleAndOpenTheChat)
{
    QQuickItem *field = anna->find(QStringLiteral("searchInput"));
    ASSERT_TRUE(field);
    anna->click(field);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 2000));
    anna->type(QStringLiteral("boris"));

    // The service's user search answers once typing pauses; the people tab and the user row appear.
    QQuickItem *result = anna->find(QStringLiteral("result_user:u2"), 10000);
    ASSERT_TRUE(result) << "no user result for the handle";
    EXPECT_TRUE(anna->find(QStringLiteral("searchTab_people"), 0));
    EXPECT_EQ(anna->appState().search()->sidebarQuery(), QStringLiteral("boris"));

    anna->click(result);
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna->appState().nav()->active() == kAnnaBorisChat; }, 10000));
    // Opening a result empties the field; it keeps the focus, so the pre-search surface shows until it goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return anna->appState().search()->sidebarQuery().isEmpty(); }, 5000));
    EXPECT_TRUE(field->property("text").toString().isEmpty());
    EXPECT_TRUE(anna->find(QStringLiteral("preSearchSurface")));
    field->setFocus(false);
    QQuickItem *opened = row(kAnnaBorisChat);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->property("active").toBool());
}

TEST_F(ChatListLocal, PinAChatAndDragItToANewPlace)
{
    // Anna's chat with Boris is pinned by the seed; the group joins the pins.
    anna->appState().chatList()->togglePinChat(kGroup);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownOrder(anna->appState()).mid(0, 2).contains(kGroup); }, 5000));
    QTest::qWait(0);
    const QStringList before = shownOrder(anna->appState()).mid(0, 2);
    ASSERT_TRUE(before.contains(kAnnaBorisChat)) << before.join(u',').toStdString();

    QQuickItem *first = row(before[0]);
    QQuickItem *second = row(before[1]);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->property("draggable").toBool(); }, 2000));

    // Held on the first pin until it lifts, and let go under the second in small steps as a hand moves.
    QQuickView *window = anna->window();
    const QPoint from = anna->centreOf(first);
    const QPoint to = anna->centreOf(second) + QPoint(0, 12);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->property("armed").toBool(); }, 3000)) << "a long press lifts it";
    for (int y = from.y(); y < to.y(); y += 6)
        QTest::mouseMove(window, QPoint(from.x(), y));
    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return shownOrder(anna->appState()).mid(0, 2) == QStringList{before[1], before[0]};
        },
        5000))
        << shownOrder(anna->appState()).mid(0, 3).join(u',').toStdString();
    EXPECT_NE(anna->appState().nav()->active(), before[0]) << "a drag is not a tap";
    // The rows were moved, not made again, and the dragged one came to rest.
    EXPECT_EQ(row(before[0]), first);
    EXPECT_EQ(first->property("dragOffset").toDouble(), 0);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return first->mapToScene(QPointF()).y() > second->mapToScene(QPointF()).y(); }, 2000));
}

TEST_F(ChatListLocal, ANewMessageMovesItsChatToTheTopAndRaisesItsBadge)
{
    const QStringList start = shownOrder(anna->appState());
    const int pins = int(std::count_if(start.begin(), start.end(), [&](const QString &id) {
        const auto *model = anna->appState().order()->folderModel();
        return model->data(model->index(int(start.indexOf(id)), 0), state::ChatListModel::PinRole).toBool();
    }));
    // A chat below the first unpinned place, so the message has to move it.
    ASSERT_GT(start.size(), pins + 1);
    ASSERT_NE(start[pins], kGroup) << "the group is already on top: the seed changed";
    QQuickItem *groupRow = row(kGroup);
    ASSERT_TRUE(groupRow);
    const int unreadBefore = groupRow->property("unread").toInt();
    QQuickItem *topRow = row(start[pins]);
    ASSERT_TRUE(topRow);
    const double topY = topRow->y();

    auto *model = anna->appState().order()->folderModel();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy moves(model, &QAbstractItemModel::rowsMoved);
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    ASSERT_TRUE(boris->send(kGroup, QStringLiteral("Кто идёт на обед?")));

    ASSERT_TRUE(QTest::qWaitFor([&] { return shownOrder(anna->appState()).indexOf(kGroup) == pins; }, 10000))
        << shownOrder(anna->appState()).join(u',').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return groupRow->y() == topY; }, 2000)) << "the row is drawn on top";
    EXPECT_EQ(row(kGroup), groupRow) << "the row moved, it was not made again";
    EXPECT_EQ(resets.size(), 0);
    EXPECT_GE(moves.size(), 1);

    QQuickItem *badge = nullptr;
    for (QQuickItem *item : groupRow->findChildren<QQuickItem *>())
        if (item->objectName() == QLatin1String("unreadBadge"))
            badge = item;
    ASSERT_TRUE(badge);
    EXPECT_TRUE(QTest::qWaitFor([&] { return badge->property("count").toInt() == unreadBefore + 1; }, 5000));
    EXPECT_TRUE(badge->isVisible());
    QQuickItem *preview = nullptr;
    for (QQuickItem *item : groupRow->findChildren<QQuickItem *>())
        if (item->objectName() == QLatin1String("rowPreview"))
            preview = item;
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->property("text").toString().contains(QStringLiteral("Кто идёт на обед?")))
        << preview->property("text").toString().toStdString();
}

TEST_F(ChatListLocal, TheShellsMenuLayerFollowsRightClicksOnRows)
{
    QQuickView *window = anna->window();
    QQuickItem *group = row(kGroup);
    QQuickItem *boris = row(kAnnaBorisChat);
    ASSERT_TRUE(group && boris);
    const auto &ctx = anna->appState().overlays()->ctxMenu();

    QTest::mouseClick(window, Qt::RightButton, {}, anna->centreOf(group));
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->chatId, kGroup);
    QQuickItem *open = anna->find(QStringLiteral("ctx_open"));
    ASSERT_TRUE(open);

    // With the menu open, a right click on another row moves it there; a left click outside closes it and
    // opens nothing.
    QTest::mouseClick(window, Qt::RightButton, {}, anna->centreOf(boris));
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->chatId, kAnnaBorisChat);
    // (the avatar's side of the row: the menu opens to the right of the pointer)
    QTest::mouseClick(window, Qt::LeftButton, {}, group->mapToScene(QPointF(20, group->height() / 2)).toPoint());
    EXPECT_FALSE(ctx);
    EXPECT_TRUE(anna->appState().nav()->active().isEmpty());

    // The menu's own entry pops the chat out into a window of its own; the main window keeps none open.
    QTest::mouseClick(window, Qt::RightButton, {}, anna->centreOf(group));
    ASSERT_TRUE(ctx);
    open = anna->find(QStringLiteral("ctx_open"));
    QQuickItem *menu = anna->find(QStringLiteral("contextMenu"));
    ASSERT_TRUE(open && menu);
    // The menu grows out of the pointer first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("grow").toDouble() == 1; }, 2000));
    anna->click(open);
    EXPECT_TRUE(QTest::qWaitFor([&] { return anna->facility().windowIds().size() == 2; }, 5000));
    EXPECT_TRUE(anna->appState().nav()->active().isEmpty());
    EXPECT_FALSE(ctx);
}

TEST_F(ChatListLocal, OwnLastMessagesReadAsOwnLiveAndAfterARestartAndEqualiserLinksAsTheirSettings)
{
    // Typed in the window: the row reads the message as the user's own at once, and so after the next poll.
    ASSERT_TRUE(anna->openChat(kGroup));
    QQuickItem *field = anna->find(QStringLiteral("composerField"));
    ASSERT_TRUE(field);
    anna->click(field);
    anna->type(QStringLiteral("до встречи"));
    QTest::keyClick(anna->window(), Qt::Key_Return);
    const QString own = QStringLiteral("Ты: до встречи");
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowLine(*anna, kGroup) == own; }, 5000))
        << rowLine(*anna, kGroup).toStdString();
    // An equaliser setting sent from Anna's other device, to Boris.
    const QString link = util::eqShareText(true, {3, 2, 1, 0, 0, 0, 0, 1, 2, 3});
    auto annaElsewhere = service.client(kAnna);
    ASSERT_TRUE(annaElsewhere);
    ASSERT_TRUE(annaElsewhere->send(kAnnaBorisChat, link));
    const QString settings = QStringLiteral("Настройки эквалайзера");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return rowLine(*anna, kAnnaBorisChat) == QStringLiteral("Ты: ") + settings; }, 8000))
        << rowLine(*anna, kAnnaBorisChat).toStdString();
    QTest::qWait(5500); // a poll of the chat list in between
    EXPECT_EQ(rowLine(*anna, kGroup), own);

    // The next start reads the list from the service: the same lines.
    EXPECT_TRUE(anna->warnings().isEmpty()) << anna->warnings().join(u'\n').toStdString();
    anna.reset();
    anna = std::make_unique<LocalApp>(service);
    ASSERT_TRUE(anna->signInDirect(kAnna));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowLine(*anna, kGroup) == own; }, 10000))
        << rowLine(*anna, kGroup).toStdString();
    EXPECT_EQ(rowLine(*anna, kAnnaBorisChat), QStringLiteral("Ты: ") + settings);
    // The receiver's row reads the link the same way, without the own mark.
    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rowLine(boris, kAnnaBorisChat) == settings; }, 10000))
        << rowLine(boris, kAnnaBorisChat).toStdString();
}
