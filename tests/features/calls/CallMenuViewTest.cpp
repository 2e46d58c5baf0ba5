// The call menus on a real window over a scripted room: a tile's right click opens its menu at the pointer,
// items act under the mouse, a click outside and Escape close it, a disabled row stays inert, the slider
// follows the wheel and the track, the compact bar's more button, and the two-step removal in the smallest
// call window, where the administrator's menu is taller than the window and scrolls.
#include "CallRoomFixture.h"
#include "features/calls/CallMenu.h"
#include "features/calls/CallPalette.h"
#include "features/calls/CallScreenMenus.h"
#include "features/calls/CallScreenModel.h"
#include "support/QmlHarness.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QQmlComponent>
#include <QQuickView>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace calls;

#define WAIT_TRUE(cond) ASSERT_TRUE(QTest::qWaitFor([&] { return bool(cond); }, 5000)) << #cond
#define WAIT_EQ(a, b) WAIT_TRUE((a) == (b))

namespace {

struct CallMenuView : ::testing::Test
{
    CallRoom call;
    util::ManualClock clock;
    CallPalette palette;
    std::unique_ptr<CallScreenModel> screen;
    std::unique_ptr<QQuickView> view;
    std::unique_ptr<QmlWarnings> warnings;
    QStringList kicks;
    rtcfake::FakeParticipant *boris = nullptr;

    void TearDown() override
    {
        if (warnings) {
            EXPECT_TRUE(warnings->lines().isEmpty()) << warnings->text().toStdString();
        }
        view.reset();
        screen.reset();
    }
    bool show(QSize size, bool admin = false)
    {
        call.connect();
        boris = call.join(QStringLiteral("boris"), QStringLiteral("Борис"));
        CallChrome chrome;
        chrome.chatId = QStringLiteral("c1");
        chrome.group = true;
        chrome.admin = admin;
        chrome.moderate = [this](CallAdminAction action, QString, QString identity,
                              std::function<QString()>) -> QCoro::Task<services::Result<services::Done>> {
            if (action == CallAdminAction::Kick)
                kicks << identity;
            co_return services::Result<services::Done>::success({});
        };
        screen = std::make_unique<CallScreenModel>(*call.room, chrome, clock, nullptr, &palette);
        view = std::make_unique<QQuickView>();
        warnings = std::make_unique<QmlWarnings>(*view->engine());
        QQmlComponent component(view->engine());
        component.setData("import QtQuick\nimport Zelmor.Features.Calls\n"
                          "Item { id: root\n property var screen\n property var callPalette\n"
                          " CallScreen { anchors.fill: parent; screen: root.screen; callPalette: root.callPalette }\n"
                          " CallMenuLayer { objectName: \"menuLayer\"; anchors.fill: parent;"
                          " menu: root.screen.menus.overlay; callPalette: root.callPalette } }",
            QUrl());
        if (!component.isReady()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return false;
        }
        auto *root = qobject_cast<QQuickItem *>(component.createWithInitialProperties(
            {{QStringLiteral("screen"), QVariant::fromValue<QObject *>(screen.get())},
                {QStringLiteral("callPalette"), QVariant::fromValue<QObject *>(&palette)}}));
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return false;
        }
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->setContent(QUrl(), &component, root);
        view->resize(size);
        view->show();
        view->requestActivate();
        return QTest::qWaitForWindowExposed(view.get());
    }
    CallMenuOverlay &overlay() { return screen->menus().overlay(); }
    QQuickItem *item(const QString &name) { return findItem(view->rootObject(), name); }
    QQuickItem *panel() { return item(QStringLiteral("callMenuPanel")); }
    QPoint centreOf(QQuickItem *i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint(); }
    // The row of the open menu with this label.
    QQuickItem *row(const QString &label)
    {
        const int index = overlay().rowOf(label);
        QQuickItem *loader = index < 0 ? nullptr : item(QStringLiteral("menuEntry_") + QString::number(index));
        return loader ? qvariant_cast<QQuickItem *>(loader->property("item")) : nullptr;
    }
    // A menu redrawn in place (the removal's second step) settles over the next frames: the row is clicked once
    // it stands still, as a person would.
    void click(const QString &label)
    {
        QPoint last(-1, -1);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QQuickItem *r = row(label);
                if (!r)
                    return false;
                const QPoint now = centreOf(r);
                const bool still = now == last;
                last = now;
                if (!still)
                    QTest::qWait(16);
                return still;
            },
            5000))
            << label.toStdString();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, last);
    }
    void wheel(QPoint pos, bool down)
    {
        QWheelEvent event(
            pos, view->mapToGlobal(pos), {}, QPoint(0, down ? -120 : 120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view.get(), &event);
    }
    QString percent()
    {
        QQuickItem *text = item(QStringLiteral("menuPercent"));
        return text ? text->property("text").toString() : QString();
    }
};

} // namespace

TEST_F(CallMenuView, ARightClickOpensTheTileMenuWhereItsItemsActAndAClickOutsideClosesIt)
{
    ASSERT_TRUE(show({1000, 700}));
    QQuickItem *tile = item(QStringLiteral("tile_cam:boris"));
    ASSERT_TRUE(tile);
    const QPoint at = centreOf(tile);
    QTest::mouseClick(view.get(), Qt::RightButton, {}, at);
    WAIT_TRUE(panel() && panel()->isVisible());
    // the panel opens at the pointer, or flipped to stay inside the window
    const QPointF expected = placeCallMenu(at, overlay().estimatedHeight(), QSizeF(1000, 700));
    EXPECT_EQ(QPointF(panel()->x(), panel()->y()), expected);
    EXPECT_EQ(panel()->width(), 244);

    // an item that stays open shows its new label at once
    click(QStringLiteral("Заглушить для себя"));
    WAIT_TRUE(row(QStringLiteral("Вернуть звук")));
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_DOUBLE_EQ(call.room->volumeOf(QStringLiteral("boris")), 0.0);

    // a click outside closes the menu without reaching the tiles below
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(5, 5));
    WAIT_TRUE(!item(QStringLiteral("menuLayer"))->isVisible());
    EXPECT_FALSE(overlay().isOpen());

    // Escape closes, and the keys reach the call screen again
    QTest::mouseClick(view.get(), Qt::RightButton, {}, at);
    WAIT_TRUE(overlay().isOpen());
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(overlay().isOpen());
    const bool micBefore = screen->micOn();
    QTest::keyClick(view.get(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    WAIT_EQ(screen->micOn(), !micBefore);
}

TEST_F(CallMenuView, TheOwnMenuHasAnInertRowAndTheSliderFollowsTheMouse)
{
    ASSERT_TRUE(show({1000, 700}));
    QTest::mouseClick(view.get(), Qt::RightButton, {}, centreOf(item(QStringLiteral("tile_cam:self"))));
    WAIT_TRUE(row(QStringLiteral("Размытие фона")));
    QQuickItem *blur = row(QStringLiteral("Размытие фона"));
    QTest::mouseMove(view.get(), centreOf(blur));
    EXPECT_EQ(blur->property("color").value<QColor>().alpha(), 0) << "no hover background";
    click(QStringLiteral("Размытие фона"));
    EXPECT_TRUE(overlay().isOpen());
    QQuickItem *mirror = row(QStringLiteral("Зеркалить моё видео"));
    QTest::mouseMove(view.get(), centreOf(mirror));
    WAIT_TRUE(mirror->property("color").value<QColor>().alpha() > 0);
    click(QStringLiteral("Зеркалить моё видео"));
    EXPECT_FALSE(screen->mirrorSelf());
    EXPECT_FALSE(findItem(row(QStringLiteral("Зеркалить моё видео")), QStringLiteral("menuCheck"))->isVisible());
    QTest::keyClick(view.get(), Qt::Key_Escape);

    // a participant's volume: the wheel steps by 5 %, a click at the track's middle gives 100 %
    QTest::mouseClick(view.get(), Qt::RightButton, {}, centreOf(item(QStringLiteral("tile_cam:boris"))));
    WAIT_EQ(percent(), QStringLiteral("100%"));
    QQuickItem *track = item(QStringLiteral("menuTrack"));
    ASSERT_TRUE(track);
    wheel(centreOf(track), true);
    EXPECT_EQ(percent(), QStringLiteral("95%"));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, track->mapToScene({track->width(), 7}).toPoint() + QPoint(-1, 0));
    EXPECT_EQ(percent(), QStringLiteral("199%"));
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(track));
    EXPECT_EQ(percent(), QStringLiteral("100%"));
    EXPECT_DOUBLE_EQ(call.room->volumeOf(QStringLiteral("boris")), 1.0);
    // by keys: Tab reaches the slider (a named slider for screen readers), the arrows step it by 5 %
    const auto onSlider = [&] { return view->activeFocusItem() && track->isAncestorOf(view->activeFocusItem()); };
    for (int i = 0; i < 12 && !onSlider(); ++i)
        QTest::keyClick(view.get(), Qt::Key_Tab);
    ASSERT_TRUE(onSlider());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(view->activeFocusItem())->role(), QAccessible::Slider);
    QTest::keyClick(view.get(), Qt::Key_Right);
    EXPECT_EQ(percent(), QStringLiteral("105%"));
    QTest::keyClick(view.get(), Qt::Key_Left);
    QTest::keyClick(view.get(), Qt::Key_Left);
    EXPECT_EQ(percent(), QStringLiteral("95%"));
    // The menu is modal for the keys: Tab and Shift+Tab go round its entries, never to the call window under it.
    for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        for (int i = 0; i < 16; ++i) {
            QTest::keyClick(view.get(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            ASSERT_TRUE(view->activeFocusItem() && panel()->isAncestorOf(view->activeFocusItem()))
                << "press " << i << " went to "
                << (view->activeFocusItem() ? view->activeFocusItem()->objectName().toStdString() : "nothing");
        }
    }
    EXPECT_TRUE(overlay().isOpen()) << "the slider never closes the menu";
}

// Over a video call the controls hide when the pointer rests; the keys moving bring them back as the pointer does,
// and they stay while they have the keys, so a keyboard user can always reach and press them.
TEST_F(CallMenuView, TheControlsStayForTheKeys)
{
    ASSERT_TRUE(show({1000, 700}));
    call.camera(*boris);
    QQuickItem *controls = item(QStringLiteral("callControls"));
    ASSERT_TRUE(controls);
    screen->poke();
    clock.advance(CallScreenModel::kHideAfterMs);
    WAIT_EQ(controls->opacity(), 0.0);

    const auto onPill = [&] {
        QQuickItem *at = view->activeFocusItem();
        return at && at->parentItem() && at->parentItem()->objectName().startsWith(QLatin1String("pill_"));
    };
    for (int i = 0; i < 20 && !onPill(); ++i)
        QTest::keyClick(view.get(), Qt::Key_Tab);
    ASSERT_TRUE(onPill()) << "the keys never reached the control bar";
    clock.advance(CallScreenModel::kHideAfterMs * 3);
    QTest::qWait(300); // the fade, were it to go
    EXPECT_EQ(controls->opacity(), 1.0);
    ASSERT_TRUE(onPill());
    EXPECT_TRUE(view->activeFocusItem()->isEnabled());
}

TEST_F(CallMenuView, TheCompactBarOpensTheMoreMenuAboveIt)
{
    ASSERT_TRUE(show({540, 600}));
    EXPECT_FALSE(item(QStringLiteral("pill_layout")));
    QQuickItem *more = item(QStringLiteral("pill_more"));
    ASSERT_TRUE(more);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(more));
    WAIT_TRUE(panel() && panel()->isVisible());
    EXPECT_EQ(panel()->x(), 540 / 2 - 122);
    EXPECT_LE(panel()->y() + panel()->height(), 600 - 96 + 1);
    click(QStringLiteral("Участники"));
    EXPECT_FALSE(overlay().isOpen());
    EXPECT_TRUE(screen->panelOpen());
}

TEST_F(CallMenuView, AnAdministratorRemovesAParticipantInTwoStepsInTheSmallestWindow)
{
    ASSERT_TRUE(show({480, 360}, true));
    QTest::mouseClick(view.get(), Qt::RightButton, {}, centreOf(item(QStringLiteral("tile_cam:boris"))));
    WAIT_TRUE(panel() && panel()->isVisible());
    // taller than the window: pinned to the top margin and cut at the bottom one
    EXPECT_EQ(overlay().estimatedHeight(), 379);
    EXPECT_EQ(panel()->y(), 8);
    EXPECT_EQ(panel()->y() + panel()->height(), 360 - 8);
    EXPECT_GE(panel()->x(), 8);
    EXPECT_LE(panel()->x() + panel()->width(), 480 - 8);

    // the last entry lies below the panel's edge until the panel scrolls
    QQuickItem *kick = row(QStringLiteral("Удалить из звонка"));
    ASSERT_TRUE(kick);
    const QPoint overHeader = panel()->mapToScene({122, 25}).toPoint();
    const auto kickShown = [&] { return centreOf(kick).y() < 360 - 8 - 16; };
    for (int i = 0; i < 40 && !kickShown(); ++i) {
        wheel(overHeader, true);
        QTest::qWaitFor(kickShown, 150); // a loaded machine moves the list a notch later
    }
    ASSERT_LT(centreOf(kick).y(), 360 - 8 - 16);
    click(QStringLiteral("Удалить из звонка"));
    WAIT_TRUE(row(QStringLiteral("Удалить Борис")));
    EXPECT_TRUE(kicks.isEmpty());
    click(QStringLiteral("Удалить Борис"));
    WAIT_EQ(kicks, QStringList{QStringLiteral("boris")});
    EXPECT_FALSE(overlay().isOpen());
}
