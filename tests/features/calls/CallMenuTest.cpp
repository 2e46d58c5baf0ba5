// The call menu overlay's model: the estimated height, the placement that keeps the panel in the window
// (down to the smallest call window), closing once, and how items, radios and sliders act.
#include "features/calls/CallMenu.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

using namespace calls;

namespace {

QString label(const CallMenuOverlay &menu, int row)
{
    return menu.data(menu.index(row), CallMenuOverlay::LabelRole).toString();
}

QString percent(const CallMenuOverlay &menu, int row)
{
    return menu.data(menu.index(row), CallMenuOverlay::PercentRole).toString();
}

} // namespace

TEST(CallMenuPlacement, HeightsAndPlacesInsideTheWindow)
{
    const QList<CallMenuEntry> sample{
        CallMenuHeader{QStringLiteral("Борис")}, CallMenuItem{}, CallMenuItem{}, CallMenuSeparator{}, CallMenuSlider{}};
    EXPECT_EQ(callMenuHeight(sample), 175);
    EXPECT_EQ(callMenuHeight({CallMenuSection{}, CallMenuRadio{}}), 10 + 22 + 30);

    struct Case
    {
        QPointF anchor;
        double height;
        QSizeF window;
        QPointF expected;
    };
    const Case cases[] = {
        {{1000, 500}, 175, {1100, 800}, {756, 500}}, // 1000 + 244 > 1092: opens to the left
        {{100, 100}, 175, {1100, 800}, {100, 100}},
        {{100, 700}, 175, {1100, 800}, {100, 525}}, // bottom edge at the anchor
        {{100, 150}, 175, {1100, 200}, {100, 8}}, // above the anchor but not past the top margin
        {{400, 10}, 175, {480, 360}, {156, 10}}, // left of the anchor in the narrowest window
        {{470, 350}, 379, {480, 360}, {226, 8}}, // an admin's menu taller than the smallest window: pinned to the top
        {{150, 20}, 44, {200, 100}, {8, 20}}, // a window narrower than the menu: bounds cross, the margin wins
    };
    for (const Case &c : cases) {
        const QPointF at = placeCallMenu(c.anchor, c.height, c.window);
        EXPECT_EQ(at, c.expected) << c.anchor.x() << "," << c.anchor.y() << " in " << c.window.width() << "×"
                                  << c.window.height() << " → " << at.x() << "," << at.y();
    }
}

struct CallMenuModel : ::testing::Test
{
    CallMenuOverlay menu;
    QAbstractItemModelTester tester{&menu, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(CallMenuModel, ACloseCallRemovesItsOwnMenuOnlyOnce)
{
    menu.setViewWidth(1100);
    menu.setViewHeight(800);
    const auto closeFirst = menu.show({1000, 500}, [] { return QList<CallMenuEntry>{CallMenuItem{}}; });
    EXPECT_TRUE(menu.isOpen());
    EXPECT_EQ(menu.menuX(), 756);
    EXPECT_EQ(menu.menuY(), 500);
    closeFirst();
    EXPECT_FALSE(menu.isOpen());
    closeFirst();
    menu.close();
    EXPECT_FALSE(menu.isOpen());

    // a stale close (a click outside landing after the next menu opened) leaves the new menu up
    const auto closeSecond = menu.show({10, 10}, [] { return QList<CallMenuEntry>{CallMenuSeparator{}}; });
    closeFirst();
    EXPECT_TRUE(menu.isOpen());
    closeSecond();
    EXPECT_FALSE(menu.isOpen());
}

TEST_F(CallMenuModel, ItemsRadiosAndDisabledEntriesAct)
{
    bool on = false;
    int taps = 0;
    bool openDuringTap = true;
    QString picked;
    bool openDuringSelect = false;
    int builds = 0;
    menu.show({0, 0}, [&] {
        ++builds;
        return QList<CallMenuEntry>{
            CallMenuItem{{}, on ? QStringLiteral("Вернуть звук") : QStringLiteral("Заглушить"), [&] { on = !on; },
                false, false, on, {}, true},
            CallMenuItem{{}, QStringLiteral("Закрыть"),
                [&] {
                    ++taps;
                    openDuringTap = menu.isOpen();
                }},
            CallMenuItem{{}, QStringLiteral("Размытие"), [&] { ++taps; }, false, true},
            CallMenuItem{{}, QStringLiteral("Без действия")},
            CallMenuRadio{QStringLiteral("720p"), false,
                [&] {
                    picked = QStringLiteral("720");
                    openDuringSelect = menu.isOpen();
                }},
        };
    });

    // a disabled item, or one without an action, does nothing and keeps the menu up
    for (int row : {2, 3}) {
        EXPECT_FALSE(menu.data(menu.index(row), CallMenuOverlay::EnabledRole).toBool());
        menu.activate(row);
        EXPECT_TRUE(menu.isOpen());
    }
    EXPECT_EQ(taps, 0);

    // an item that stays open redraws at once: its label and check mark follow the state
    const int before = builds;
    menu.activate(0);
    EXPECT_TRUE(menu.isOpen());
    EXPECT_GT(builds, before);
    EXPECT_EQ(label(menu, 0), QStringLiteral("Вернуть звук"));
    EXPECT_TRUE(menu.data(menu.index(0), CallMenuOverlay::CheckedRole).toBool());

    // a radio runs first, then closes
    menu.activate(4);
    EXPECT_EQ(picked, QStringLiteral("720"));
    EXPECT_TRUE(openDuringSelect);
    EXPECT_FALSE(menu.isOpen());

    // any other item closes first, then runs; a closed menu ignores clicks
    menu.show({0, 0}, [&] {
        return QList<CallMenuEntry>{CallMenuItem{{}, {}, [&] { openDuringTap = menu.isOpen(); }}};
    });
    menu.activate(0);
    EXPECT_FALSE(openDuringTap);
    menu.activate(0);
    menu.activate(7);
}

TEST_F(CallMenuModel, ASliderClampsAndKeepsItsValueWhileOpen)
{
    QList<double> changes;
    menu.show({0, 0}, [&] {
        return QList<CallMenuEntry>{
            CallMenuItem{}, CallMenuSlider{QStringLiteral("Громкость"), 0.5, [&](double v) { changes << v; }}};
    });
    EXPECT_EQ(percent(menu, 1), QStringLiteral("50%"));

    struct Step
    {
        std::function<void()> act;
        const char *shows;
    };
    const Step steps[] = {
        {[&] { menu.wheelStep(1, true); }, "45%"}, {[&] { menu.wheelStep(1, false); }, "50%"},
        {[&] { menu.wheelStep(1, false); }, "55%"},
        {[&] { menu.slideTo(1, 100, 200); }, "100%"}, // the middle of the track
        {[&] { menu.slideTo(1, 260, 200); }, "200%"}, // dragged past the end
        {[&] { menu.wheelStep(1, false); }, "200%"}, {[&] { menu.slideTo(1, -40, 200); }, "0%"},
        {[&] { menu.wheelStep(1, true); }, "0%"}, {[&] { menu.resetSlider(1); }, "100%"}, // double click
        {[&] { menu.slideTo(1, 50, 0); }, "100%"}, // a track not laid out yet
    };
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(percent(menu, 1), QString::fromUtf8(s.shows));
    }
    EXPECT_EQ(changes.size(), 9);
    EXPECT_DOUBLE_EQ(changes.at(4), 2.0);
    EXPECT_DOUBLE_EQ(changes.at(6), 0.0);
    // the value is the slider's own until the menu closes, even when the menu redraws
    menu.activate(0);
    EXPECT_TRUE(menu.isOpen());
    menu.refresh();
    EXPECT_EQ(percent(menu, 1), QStringLiteral("100%"));
    EXPECT_TRUE(menu.isOpen());
}
