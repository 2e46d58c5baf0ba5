// What a message's neighbours say about it, in a real main window against the local service: the reply bar
// names the author of the quoted message ("Вы" for one's own), and the message menu's footer gives the day
// and time of a message that came with the history.
#include "LocalAppHarness.h"

#include "state/AppState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"
#include "support/QmlHarness.h"

#include <QDateTime>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace apptest;

namespace {

// A right click on the message: the menu, or none.
bool openMenu(LocalApp &app, const QString &messageId)
{
    QQuickItem *bubble = bubbleOf(app, messageId);
    if (!bubble)
        return false;
    app.window()->requestActivate();
    if (!QTest::qWaitForWindowActive(app.window(), 5000))
        return false;
    QTest::mouseClick(app.window(), Qt::RightButton, {}, app.centreOf(bubble));
    // The menu grows out of the pointer; a click lands where it rests.
    QTest::qWait(260);
    return app.find(QStringLiteral("ctx_reply")) != nullptr;
}

QString textOf(LocalApp &app, const QString &objectName)
{
    QQuickItem *item = app.find(objectName);
    return item ? item->property("text").toString() : QStringLiteral("<none>");
}

} // namespace

TEST(MessageLooksLocal, TheReplyBarNamesTheAuthorAndTheMenuGivesTheDayOfAHistoryMessage)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    // Both messages are in the history before Anna's window opens.
    auto annaClient = service.client(kAnna);
    auto borisClient = service.client(kBoris);
    ASSERT_TRUE(annaClient && borisClient);
    const auto own = annaClient->send(kAnnaBorisChat, QStringLiteral("Мой вопрос"));
    const auto other = borisClient->send(kAnnaBorisChat, QStringLiteral("Его ответ"));
    ASSERT_TRUE(own && own->id && other && other->id);
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bubbleOf(anna, *other->id) != nullptr; }, 10000));

    // Her own message: the footer says today and the time, and "Ответить" names her "Вы".
    ASSERT_TRUE(openMenu(anna, *own->id));
    const QString time = QDateTime::fromSecsSinceEpoch(own->timeUnix).toString(QStringLiteral("HH:mm"));
    EXPECT_EQ(textOf(anna, QStringLiteral("ctxFooterText")), QStringLiteral("Сегодня в ") + time);
    anna.click(anna.find(QStringLiteral("ctx_reply")));
    ASSERT_TRUE(anna.find(QStringLiteral("replyBar")));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return textOf(anna, QStringLiteral("barTitle")) == QStringLiteral("Ответ: Вы");
    })) << textOf(anna, QStringLiteral("barTitle")).toStdString();

    // Boris's message: his name.
    ASSERT_TRUE(openMenu(anna, *other->id));
    anna.click(anna.find(QStringLiteral("ctx_reply")));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return textOf(anna, QStringLiteral("barTitle")).startsWith(QStringLiteral("Ответ: Борис"));
    })) << textOf(anna, QStringLiteral("barTitle")).toStdString();
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

namespace {

int distance(const QColor &a, const QColor &b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// `over` laid on the opaque `ground`, as the window composes it.
QColor blend(const QColor &over, const QColor &ground)
{
    const double a = over.alphaF();
    return QColor::fromRgbF(float(over.redF() * a + ground.redF() * (1 - a)),
        float(over.greenF() * a + ground.greenF() * (1 - a)), float(over.blueF() * a + ground.blueF() * (1 - a)));
}

QRectF sceneBox(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

// A shared equaliser setting from each side at the default window size: each card lies inside its bubble and
// the window, and its bars are drawn 7 wide in equal slots, ±12 dB reaching 20 px from the middle line,
// flat bands as stubs in the line's colour and the others in the bar colour (accent on the incoming card,
// translucent white on the outgoing one).
TEST(MessageLooksLocal, EqualiserCardsFitTheirBubblesAndDrawTheirBars)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto annaClient = service.client(kAnna);
    auto borisClient = service.client(kBoris);
    ASSERT_TRUE(annaClient && borisClient);
    const QString link = QStringLiteral("talvik://eq?on=1&g=12,-12,0.04,0.05,6,-6,0,3,-3,0");
    const auto theirs = borisClient->send(kAnnaBorisChat, link);
    const auto own = annaClient->send(kAnnaBorisChat, link);
    ASSERT_TRUE(own && own->id && theirs && theirs->id);
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_EQ(anna.window()->size(), QSize(1180, 760));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bubbleOf(anna, *own->id) && bubbleOf(anna, *theirs->id); }, 10000));

    // Bar i: its height above (+) or below (−) the middle line, and whether it is in the bar colour.
    struct Bar
    {
        double height;
        bool active;
    };
    const Bar bars[] = {{20, true}, {-20, true}, {2.5, false}, {2.5, true}, {10, true}, {-10, true}, {2.5, false},
        {5, true}, {-5, true}, {2.5, false}};
    QColor accent;
    for (const bool out : {true, false}) {
        SCOPED_TRACE(out ? "outgoing" : "incoming");
        QQuickItem *bubble = bubbleOf(anna, out ? *own->id : *theirs->id);
        ASSERT_TRUE(bubble);
        QTest::qWait(300); // the list has settled where it was put
        QQuickItem *card = findVisibleItem(bubble, QStringLiteral("eqShareCard"));
        QQuickItem *shape = findVisibleItem(bubble, QStringLiteral("bubbleShape"));
        ASSERT_TRUE(card && shape);
        if (out)
            accent = shape->property("color").value<QColor>();
        const QRectF bubbleBox = sceneBox(bubble);
        const QRectF cardBox = sceneBox(card);
        EXPECT_GE(cardBox.width(), 240);
        EXPECT_TRUE(bubbleBox.adjusted(-0.5, -0.5, 0.5, 0.5).contains(cardBox))
            << "card " << cardBox.x() << "+" << cardBox.width() << " bubble " << bubbleBox.x() << "+"
            << bubbleBox.width();
        EXPECT_GE(bubbleBox.left(), 0);
        EXPECT_LE(bubbleBox.right(), anna.window()->width() - 18);

        QQuickItem *painter = findVisibleItem(card, QStringLiteral("eqBars"));
        ASSERT_TRUE(painter);
        const QImage shot = anna.window()->grabWindow();
        const qreal ratio = shot.devicePixelRatio();
        const QRectF box = sceneBox(painter);
        ASSERT_EQ(box.size(), QSizeF(240, 48));
        const auto at = [&](double x, double y) {
            return shot.pixelColor(int(std::floor((box.left() + x) * ratio)), int(std::floor((box.top() + y) * ratio)));
        };
        const QColor ground = at(24, 1); // between two bars, above the tallest
        if (out) {
            EXPECT_LT(distance(ground, accent), 8); // the card sits on the bubble's own colour
        }
        const QColor barColour = out ? blend(QColor::fromRgba(0xCCFFFFFF), ground) : accent;
        const QColor lineColour
            = blend(out ? QColor::fromRgba(0x40FFFFFF) : painter->property("baseColor").value<QColor>(), ground);
        ASSERT_GT(distance(barColour, lineColour), 30);
        ASSERT_GT(distance(lineColour, ground), 8);
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            const double centre = i * 24 + 12;
            const Bar &bar = bars[i];
            if (std::abs(bar.height) >= 5) {
                // How much of the bar colour each pixel down the bar's middle and across it holds (edges
                // at a fractional position are shared with the ground), summed.
                const auto cover = [&](const QColor &c) {
                    const double d[3]
                        = {c.redF() - ground.redF(), c.greenF() - ground.greenF(), c.blueF() - ground.blueF()};
                    const double e[3] = {barColour.redF() - ground.redF(), barColour.greenF() - ground.greenF(),
                        barColour.blueF() - ground.blueF()};
                    return std::clamp(
                        (d[0] * e[0] + d[1] * e[1] + d[2] * e[2]) / (e[0] * e[0] + e[1] * e[1] + e[2] * e[2]), 0.0,
                        1.0);
                };
                const double from = bar.height > 0 ? 0 : 24.5; // the bar's side of the middle line
                const double to = bar.height > 0 ? 23.5 : 48;
                double rows = 0;
                int top = -1;
                for (double y = from; y < to; y += 1 / ratio) {
                    const double c = cover(at(centre, y));
                    rows += c;
                    top = top < 0 && c > 0.5 ? int(y) : top;
                }
                // Near the line its own colour takes the place of the ground: the bar is at least the rest.
                EXPECT_NEAR(rows / ratio, std::abs(bar.height) - 0.5, 1.0);
                EXPECT_NEAR(top, bar.height > 0 ? 24 - bar.height : 25, 1.0);
                const double middle = 24 - bar.height / 2;
                double columns = 0;
                for (double x = i * 24; x < (i + 1) * 24; x += 1 / ratio)
                    columns += cover(at(x, middle));
                EXPECT_NEAR(columns / ratio, 7, 0.75);
                // Nothing on the other side of the line.
                EXPECT_LT(distance(at(centre, bar.height > 0 ? 30 : 18), ground), 8);
            } else {
                // A stub of 2.5 px just above the line: bar colour from 0.05 dB, the line's colour below it.
                const QColor stub = at(centre, 22.5);
                EXPECT_LT(distance(stub, bar.active ? barColour : lineColour), 12);
                EXPECT_LT(distance(at(centre, 19), ground), 8);
                EXPECT_LT(distance(at(centre, 27), ground), 8);
            }
        }
    }
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
