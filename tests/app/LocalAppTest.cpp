// The real main window against the real local service: signing in lands in the shell with the seeded
// chats, and a message from the other side arrives live.
#include "LocalAppHarness.h"

#include "state/AppState.h"
#include "state/auth/AuthController.h"
#include "state/chatlist/ChatListState.h"

#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

using namespace apptest;

TEST(LocalApp, SignedInWindowShowsTheSeededChatsAndTakesAMessageLive)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.window());
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().chatList()->model()->rowCount() >= 5; }, 10000));

    auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    const QString direct = kAnnaBorisChat;
    ASSERT_TRUE(boris->send(direct, QStringLiteral("Привет из теста")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto *model = anna.appState().chatList()->model();
            const QModelIndex top = model->index(0, 0);
            return model->data(top, model->roleNames().key("chatId")).toString() == direct;
        },
        10000));
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST(LocalApp, AStoredSessionRestoredOnceTheServiceIsUpShowsTheChats)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    QString token;
    {
        auto anna = localtest::signIn(service, kAnna.email, kAnna.password);
        ASSERT_TRUE(anna);
        token = anna->token;
    }
    service.stop();

    LocalApp anna(service, token);
    ASSERT_TRUE(anna.window());
    // The service stays down for two seconds: the restore at start fails and keeps retrying.
    EXPECT_FALSE(
        QTest::qWaitFor([&] { return anna.auth().status() == state::AuthController::AuthStatus::SignedIn; }, 2000));
    ASSERT_TRUE(service.startSeeded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().chatList()->model()->rowCount() >= 5; }, 40000));
    EXPECT_EQ(anna.auth().status(), state::AuthController::AuthStatus::SignedIn);
    EXPECT_TRUE(anna.find(QStringLiteral("sidebar")));
    // The account's own stores are the ones in use.
    EXPECT_EQ(anna.appState().accountPrefs().userId(), anna.auth().user()->id);
    EXPECT_EQ(service.countLines(QStringLiteral("ChatService/Subscribe user=")), 1)
        << service.lines().join(u'\n').toStdString();
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST(LocalApp, AStartWithAStoredSessionSubscribesOnceAndLoadsTheChatsOnce)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    QString token;
    {
        auto anna = localtest::signIn(service, kAnna.email, kAnna.password);
        ASSERT_TRUE(anna);
        token = anna->token;
    }
    const int before = service.countLines(QStringLiteral("ChatService/GetChats user="));

    LocalApp anna(service, token);
    ASSERT_TRUE(anna.window());
    ASSERT_TRUE(QTest::qWaitFor([&] { return anna.appState().chatList()->model()->rowCount() >= 5; }, 20000));
    // A second stream or load would follow the first within moments; the chat-list poll comes much later.
    QTest::qWait(2000);
    EXPECT_EQ(service.countLines(QStringLiteral("ChatService/Subscribe user=")), 1)
        << service.lines().join(u'\n').toStdString();
    EXPECT_EQ(service.countLines(QStringLiteral("ChatService/GetChats user=")) - before, 1)
        << service.lines().join(u'\n').toStdString();
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
