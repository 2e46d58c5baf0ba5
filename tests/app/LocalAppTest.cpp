// The real main window against the real local service: signing in lands in the shell with the seeded
// chats, and a message from the other side arrives live.
#include "LocalAppHarness.h"

#include "state/AppState.h"
#include "state/ChatListState.h"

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
