// How a conversation and its search are drawn in the real main window over the local service: a guild
// channel's incoming messages carry their author's name in the role colour and an avatar, a search hit draws
// the query in the accent colour, with a pinned message the rows start under the whole top column and are blurred
// away behind the bar, the glass bars' outline shows on all four edges, and a typed line break shows as two lines.
#include "LocalAppHarness.h"

#include "services/AdminOperations.h"
#include "services/ChatOperations.h"
#include "services/ServerSession.h"
#include "state/AppState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"
#include "support/QmlHarness.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace apptest;

namespace {

QRectF sceneRect(QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Pixels of the window inside `box` for which `match` holds.
template <class Match> int countPixels(LocalApp &app, const QRectF &box, Match match)
{
    const QImage shot = app.window()->grabWindow();
    const qreal ratio = shot.devicePixelRatio();
    const QRect area = QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect() & shot.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += match(shot.pixelColor(x, y)) ? 1 : 0;
    return count;
}

} // namespace

TEST(ChatLooksLocal, AGuildChannelsMessageShowsItsAuthorInTheRoleColourWithAnAvatar)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    // Boris holds the guild's "Разработчик" role, coloured #7C5CFF.
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    const QString channel = QStringLiteral("gch_general");
    const auto sent = boris->send(channel, QStringLiteral("Проверка автора в канале"));
    ASSERT_TRUE(sent && sent->id);
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("rail_guild_zelmor")));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("channel_") + channel));
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().nav()->active() == channel; }, 10000));

    const QColor role(QStringLiteral("#7C5CFF"));
    QQuickItem *name = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *bubble = bubbleOf(anna, *sent->id);
            name = bubble ? findItem(bubble, QStringLiteral("senderName")) : nullptr;
            return name && name->isVisible() && name->property("color").value<QColor>() == role;
        },
        15000))
        << "no name in the role colour: "
        << (name ? name->property("color").value<QColor>().name().toStdString() : std::string("no name"));
    EXPECT_TRUE(name->property("text").toString().startsWith(QStringLiteral("Борис")))
        << name->property("text").toString().toStdString();
    // Drawn: the name's glyphs in the role colour, and the avatar beside the bubble.
    // (Glyph edges blend into the bubble: the role's hue, strongly coloured.)
    EXPECT_GT(countPixels(anna, sceneRect(name),
                  [&](QColor c) { return std::abs(c.hsvHue() - role.hsvHue()) < 12 && c.hsvSaturation() > 110; }),
        10);
    QQuickItem *row = anna.find(QStringLiteral("messageRow_") + *sent->id);
    ASSERT_TRUE(row);
    QQuickItem *avatar = findItem(row, QStringLiteral("rowAvatar"));
    ASSERT_TRUE(avatar && avatar->isVisible() && avatar->width() > 20);
    EXPECT_LT(sceneRect(avatar).right(), sceneRect(name).left()) << "the avatar stands left of the bubble";

    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST(ChatLooksLocal, ASearchHitDrawsTheQueryInTheAccentColour)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    const auto sent = boris->send(kAnnaBorisChat, QStringLiteral("Где лежит квитанция за свет?"));
    ASSERT_TRUE(sent && sent->id);
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    QQuickItem *field = anna.find(QStringLiteral("searchInput"));
    ASSERT_TRUE(field);
    anna.click(field);
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasActiveFocus(); }, 2000));
    anna.type(QStringLiteral("квитанция"));

    QQuickItem *hit = anna.find(QStringLiteral("result_msg:") + kAnnaBorisChat + u':' + *sent->id, 10000);
    ASSERT_TRUE(hit) << "no message result";
    QQuickItem *subtitle = findItem(hit, QStringLiteral("resultSubtitle"));
    ASSERT_TRUE(subtitle && subtitle->isVisible());
    QTest::qWait(100);
    // The rest of the line is grey; only the match is drawn in the (saturated) accent.
    const int coloured
        = countPixels(anna, sceneRect(subtitle), [](QColor c) { return c.hsvSaturation() > 110 && c.value() > 90; });
    EXPECT_GT(coloured, 15) << "the query is not drawn in a colour";

    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST(ChatLooksLocal, WithAPinnedMessageTheRowsStartUnderThePinnedBar)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto annaElsewhere = service.client(kAnna);
    ASSERT_TRUE(annaElsewhere);
    // A new group whose whole history is one screen and a bit, so the list reaches its first row.
    const auto group = QCoro::waitFor(annaElsewhere->client->admin().createGroup(
        QStringLiteral("Закреп"), QString(), {QStringLiteral("u2")}, QStringLiteral("group")));
    ASSERT_TRUE(group.ok());
    const QString chat = group.value->id;
    const auto pinned = annaElsewhere->send(chat, QStringLiteral("Закреплённое сообщение"));
    ASSERT_TRUE(pinned && pinned->id);
    for (int i = 0; i < 24; ++i)
        ASSERT_TRUE(annaElsewhere->send(chat, QStringLiteral("Строка %1").arg(i + 1)));
    ASSERT_TRUE(QCoro::waitFor(annaElsewhere->client->chats().pinMessage(chat, *pinned->id)).ok());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(chat));
    QQuickItem *bar = anna.find(QStringLiteral("pinnedBar"), 10000);
    ASSERT_TRUE(bar);
    QQuickItem *list = anna.find(QStringLiteral("messageList"));
    ASSERT_TRUE(list);

    // Scrolled to its oldest row, the list's first day pill and row sit below the pinned bar, not behind it.
    QString firstId;
    QRectF pill, row;
    const bool settled = QTest::qWaitFor(
        [&] {
            list->setProperty("contentY", list->property("originY").toReal() - list->property("topMargin").toReal());
            QTest::qWait(100);
            const auto &rows = anna.appState().history()->model()->messages();
            if (rows.empty() || !rows.front()->id)
                return false;
            firstId = *rows.front()->id;
            QQuickItem *first = anna.find(QStringLiteral("messageRow_") + firstId, 0);
            QQuickItem *dayPill = anna.findWhere([](QQuickItem *item) {
                return item->objectName().startsWith(QLatin1String("dayPill_")) && item->isVisible();
            });
            if (!first || !dayPill || anna.appState().history()->activeLoading())
                return false;
            row = sceneRect(first);
            pill = sceneRect(dayPill);
            // Rows measured while it waited move the list's origin: only a list still at its top counts.
            const qreal top = list->property("originY").toReal() - list->property("topMargin").toReal();
            return !list->property("moving").toBool() && qAbs(list->property("contentY").toReal() - top) < 0.5;
        },
        15000);
    ASSERT_TRUE(settled);
    const QRectF barBox = sceneRect(bar);
    ASSERT_GT(barBox.height(), 20);
    EXPECT_GE(pill.top(), barBox.bottom()) << "the day pill runs under the pinned bar";
    EXPECT_GE(row.top(), barBox.bottom()) << "the first row runs under the pinned bar";
    // The fade under the top column ends below the pinned bar too.
    QQuickItem *fade = anna.find(QStringLiteral("messageFade"));
    ASSERT_TRUE(fade);
    EXPECT_GE(sceneRect(fade).top() + fade->property("topFade").toReal(), barBox.bottom());

    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

// Rows scrolling under the pinned bar are blurred away behind its plate, in the wide and the narrow layout: in the
// bar's empty middle no glyph or bubble edge of the long lines under it shows, while the same lines below the bar
// are sharp.
TEST(ChatLooksLocal, RowsUnderThePinnedBarAreBlurredAwayBehindIt)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto annaElsewhere = service.client(kAnna);
    ASSERT_TRUE(annaElsewhere);
    const auto group = QCoro::waitFor(annaElsewhere->client->admin().createGroup(
        QStringLiteral("Размытие"), QString(), {QStringLiteral("u2")}, QStringLiteral("group")));
    ASSERT_TRUE(group.ok());
    const QString chat = group.value->id;
    const auto pinned = annaElsewhere->send(chat, QStringLiteral("Коротко"));
    ASSERT_TRUE(pinned && pinned->id);
    // Long lines, Anna's and Boris's in turn: her own fill the right side edge to edge, white on the accent, and
    // his end on the bare panel, whose ground the list does not draw.
    auto borisElsewhere = service.client(kBoris);
    ASSERT_TRUE(borisElsewhere);
    const QString line = QStringLiteral("Ширшее WWWW ЖЖЖЖ шшшш ММММ ").repeated(6);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE((i % 2 ? borisElsewhere : annaElsewhere)->send(chat, line));
    ASSERT_TRUE(QCoro::waitFor(annaElsewhere->client->chats().pinMessage(chat, *pinned->id)).ok());

    // The largest step between neighbouring pixels of a box, in any channel: glyph edges are steps of 40 or more
    // through the plate, a blur of sigma 14 leaves a few levels.
    const auto roughness = [&](const QImage &shot, const QRectF &box) {
        const qreal ratio = shot.devicePixelRatio();
        const QRect area = QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect() & shot.rect();
        int most = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x < area.right(); ++x) {
                const QColor a = shot.pixelColor(x, y), b = shot.pixelColor(x + 1, y);
                most = std::max({most, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                    std::abs(a.blue() - b.blue())});
            }
        return most;
    };
    // Both windows open together, as two windows of one process are.
    LocalApp wide(service, QSize(1180, 760));
    LocalApp narrow(service, QSize(420, 800));
    for (LocalApp *app : {&wide, &narrow}) {
        LocalApp &anna = *app;
        const QSize size = anna.window()->size();
        SCOPED_TRACE(size.width());
        ASSERT_TRUE(anna.signInDirect(kAnna));
        anna.window()->requestActivate();
        if (size.width() > 600)
            ASSERT_TRUE(anna.openChat(chat));
        else
            ASSERT_TRUE(anna.clickNamed(QStringLiteral("mobileChatRow_") + chat, 10000));
        QQuickItem *bar = anna.find(QStringLiteral("pinnedBar"), 10000);
        ASSERT_TRUE(bar);
        QQuickItem *plate = findItem(bar, QStringLiteral("pinnedPlate"));
        ASSERT_TRUE(plate);
        QQuickItem *list = anna.find(QStringLiteral("messageList"));
        ASSERT_TRUE(list);
        EXPECT_TRUE(QTest::qWaitFor([&] { return anna.find(QStringLiteral("backdropBlur"), 0) != nullptr; }, 5000))
            << "nothing blurs behind the bar";
        // Scrolled a few rows up from the end, with rows behind the bar as well as below it; still and moving.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !list->property("moving").toBool(); }, 5000));
        list->setProperty("contentY", list->property("contentY").toReal() - 300);
        QTest::qWait(300);
        const QRectF barBox = sceneRect(plate);
        // The bar's middle right of its short text and left of its cross, and the rows under the whole bar clear
        // of the fade under the top column (a flick can bring the list's top there, with only a short line).
        const QRectF inside(
            barBox.left() + barBox.width() * 0.55, barBox.top() + 8, barBox.width() * 0.3, barBox.height() - 16);
        const QRectF below(barBox.left(), barBox.bottom() + 40, barBox.width(), 60);
        for (int frame = 0; frame < 4; ++frame) {
            const QImage shot = anna.window()->grabWindow();
            EXPECT_GT(roughness(shot, below), 60) << frame << ": no sharp lines under the bar to blur";
            EXPECT_LT(roughness(shot, inside), 12) << frame << ": the rows read through the pinned bar";
            QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, 1200));
            QTest::qWait(120);
        }
        EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
    }
}

// The glass bars' thin outline is drawn whole: along each of the four edges of the chat header's capsule and of the
// composer the outermost pixels are lighter than the plate inside them and the panel outside them, as an outline
// drawn blended on every edge is.
TEST(ChatLooksLocal, TheGlassBarsOutlineShowsOnAllFourEdges)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    QTest::qWait(300);
    const QImage shot = anna.window()->grabWindow();
    const qreal ratio = shot.devicePixelRatio();
    const auto brightness = [&](QPointF at) {
        const QPointF p = at * ratio;
        const QColor c = shot.pixelColor(int(std::floor(p.x())), int(std::floor(p.y())));
        return c.red() + c.green() + c.blue();
    };
    for (const char *name : {"headerCapsule", "composerPlate"}) {
        SCOPED_TRACE(name);
        QQuickItem *plate = anna.find(QString::fromLatin1(name));
        ASSERT_TRUE(plate);
        const QRectF box = sceneRect(plate);
        // Half way along each edge, clear of the rounded corners: the edge's pixel, one 4 px inside, one 4 px out.
        struct Edge
        {
            const char *side;
            QPointF at, in;
        };
        const QPointF middle = box.center();
        const Edge edges[] = {
            {"top", {middle.x(), box.top() + 0.5}, {0, 1}},
            {"bottom", {middle.x(), box.bottom() - 0.5}, {0, -1}},
            {"left", {box.left() + 0.5, middle.y()}, {1, 0}},
            {"right", {box.right() - 0.5, middle.y()}, {-1, 0}},
        };
        for (const Edge &edge : edges) {
            const int line = brightness(edge.at);
            const int inside = brightness(edge.at + 4 * edge.in);
            const int outside = brightness(edge.at - 4 * edge.in);
            EXPECT_GT(line - std::max(inside, outside), 80)
                << edge.side << ": edge " << line << ", inside " << inside << ", outside " << outside;
        }
    }
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

// A line break typed with Shift+Enter travels and is drawn: Boris's bubble shows the two lines one under the
// other.
TEST(ChatLooksLocal, ALineBreakTypedWithShiftEnterShowsAsTwoLinesAtTheOtherSide)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto borisClient = service.client(kBoris);
    ASSERT_TRUE(borisClient);
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("composerField")));
    anna.type(QStringLiteral("один"));
    QTest::keyClick(anna.window(), Qt::Key_Return, Qt::ShiftModifier);
    anna.type(QStringLiteral("два"));
    QTest::keyClick(anna.window(), Qt::Key_Return);
    const QString sent = QStringLiteral("один\nдва");
    QString id;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const model::Message &m : borisClient->history(kAnnaBorisChat, 0, 5).messages)
                if (m.text == sent && m.id)
                    id = *m.id;
            return !id.isEmpty();
        },
        10000))
        << "the service did not get the two lines";

    LocalApp boris(service);
    ASSERT_TRUE(boris.signInDirect(kBoris));
    ASSERT_TRUE(boris.openChat(kAnnaBorisChat));
    {
        const QSize size(1180, 760);
        QQuickItem *text = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QQuickItem *bubble = bubbleOf(boris, id);
                text = bubble ? findItem(bubble, QStringLiteral("messageText")) : nullptr;
                return text && text->isVisible() && text->height() > 0;
            },
            10000))
            << size.width();
        // Both halves hold glyphs once the row is drawn: "один" above, "два" below. Glyphs are pixels far from
        // the bubble's own fill, taken just beside the text.
        const auto drawnLines = [&] {
            const QRectF box = sceneRect(text);
            const QImage shot = boris.window()->grabWindow();
            const qreal ratio = shot.devicePixelRatio();
            const QColor ground = shot.pixelColor((QPointF(box.left() - 4, box.center().y()) * ratio).toPoint());
            const auto inked = [&](const QRectF &part) {
                return countPixels(boris, part, [&](QColor c) {
                    return std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green())
                        + std::abs(c.blue() - ground.blue())
                        > 120;
                });
            };
            return std::pair{inked(QRectF(box.left(), box.top(), box.width(), box.height() / 2)),
                inked(QRectF(box.left(), box.center().y(), box.width(), box.height() / 2))};
        };
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const auto [top, bottom] = drawnLines();
                return top > 20 && bottom > 20;
            },
            5000))
            << size.width() << ": ink above " << drawnLines().first << ", below " << drawnLines().second;
        EXPECT_GT(text->height(), 30) << size.width() << ": one line high";
    }
    EXPECT_TRUE(boris.warnings().isEmpty()) << boris.warnings().join(u'\n').toStdString();
}

// The field's right-click menu, made on its first opening: "Выделить всё", then "Форматирование" and "Жирный"
// wrap what was typed, and the marked text is what the service gets.
TEST(ChatLooksLocal, TheFieldsMenuOpensOnARightClickAndItsFormatWrapsTheText)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    auto borisClient = service.client(kBoris);
    ASSERT_TRUE(borisClient);
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    ASSERT_TRUE(anna.clickNamed(QStringLiteral("composerField")));
    anna.type(QStringLiteral("слово"));
    QQuickItem *field = anna.find(QStringLiteral("composerField"));
    ASSERT_TRUE(field);
    EXPECT_FALSE(anna.findWhere([](QQuickItem *i) { return i->objectName() == QStringLiteral("menuRow_Жирный"); }));
    // Escape in the field closes the menu and leaves the text as typed.
    const auto menuShown = [&] {
        return anna.findWhere([](QQuickItem *i) {
            return i->objectName() == QStringLiteral("menuRow_Вставить") && i->isVisible();
        }) != nullptr;
    };
    QTest::mouseClick(anna.window(), Qt::RightButton, {}, anna.centreOf(field));
    ASSERT_TRUE(QTest::qWaitFor(menuShown, 5000));
    QTest::keyClick(anna.window(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !menuShown(); }, 5000)) << "Escape did not close the menu";
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("слово"));
    QTest::mouseClick(anna.window(), Qt::RightButton, {}, anna.centreOf(field));
    for (const char *row : {"menuRow_Выделить всё", "menuRow_Форматирование", "menuRow_Жирный"})
        ASSERT_TRUE(anna.clickNamed(QString::fromUtf8(row))) << row;
    QTest::keyClick(anna.window(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const model::Message &m : borisClient->history(kAnnaBorisChat, 0, 5).messages)
                if (m.text == QStringLiteral("**слово**"))
                    return true;
            return false;
        },
        10000))
        << "the service did not get the bold text";
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
