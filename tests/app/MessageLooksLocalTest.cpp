// What a message's neighbours say about it, in a real main window against the local service: the reply bar
// names the author of the quoted message ("Вы" for one's own), and the message menu's footer gives the day
// and time of a message that came with the history.
#include "LocalAppHarness.h"

#include "state/AppState.h"
#include "state/HistoryState.h"
#include "state/MessageListModel.h"
#include "support/QmlHarness.h"

#include <QDateTime>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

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
