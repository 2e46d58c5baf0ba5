// What a window shows when the messages or the chat list cannot be loaded: a message larger than the client
// takes (put into the service's state by hand) leaves the chat and its list row showing everything else; a
// service that is gone puts a clear error on the chat and under the chat list instead of an empty chat, and
// both go once it is back.
#include "LocalAppHarness.h"

#include "localservice/Store.h"
#include "state/AppState.h"
#include "state/chatlist/ChatListState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"

#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

using namespace apptest;

namespace {

QString shownText(LocalApp &app, const QString &objectName)
{
    QQuickItem *item = app.find(objectName, 0);
    return item ? item->property("text").toString() : QString();
}

} // namespace

TEST(LoadErrorsLocal, AMessageOverTheReceiveLimitLeavesTheRestOfTheChatShowing)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    const int seeded = [&] {
        auto boris = service.client(kBoris);
        return boris ? int(boris->history(kAnnaBorisChat).messages.size()) : 0;
    }();
    ASSERT_GT(seeded, 0);
    service.stop();
    {
        // 10 MB from Boris as the newest message of his chat with Anna, over the client's 8 MiB.
        localservice::Store store(service.dataDir().toStdString());
        ASSERT_TRUE(store.load());
        store.start();
        {
            const std::lock_guard lock(store.mutex());
            localservice::StoredChat *chat = store.state().chat(kAnnaBorisChat.toStdString());
            ASSERT_TRUE(chat);
            localservice::StoredMessage huge;
            huge.id = "m_huge";
            huge.seq = chat->nextSeq++;
            huge.senderId = "u2";
            huge.text = std::string(10 * 1000 * 1000, 'x');
            huge.timeUnix = localservice::Store::nowSeconds();
            chat->messages.push_back(std::move(huge));
            store.changed();
        }
        store.close();
    }
    ASSERT_TRUE(service.start({}));

    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.find(QStringLiteral("chatRow_") + kAnnaBorisChat, 10000)) << "the chat list came";
    EXPECT_TRUE(anna.appState().chatList()->loadError().isEmpty());
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    EXPECT_TRUE(QTest::qWaitFor([&] { return anna.appState().history()->model()->rowCount() >= 1; }, 10000));
    EXPECT_FALSE(anna.find(QStringLiteral("emptyChatGreeting"), 0)) << "the chat shows as empty";
    EXPECT_FALSE(anna.find(QStringLiteral("historyLoadError"), 0));
    EXPECT_GE(service.countLines(QStringLiteral("too large to send")), 1);
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}

TEST(LoadErrorsLocal, AServiceThatIsGoneShowsAnErrorNotAnEmptyChat)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    LocalApp anna(service);
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.find(QStringLiteral("chatRow_") + kAnnaVeraChat, 10000));
    service.kill();

    // The chat was never loaded here: its messages cannot come, and the list says why.
    QQuickItem *row = anna.find(QStringLiteral("chatRow_") + kAnnaVeraChat);
    ASSERT_TRUE(row);
    anna.click(row);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return shownText(anna, QStringLiteral("historyLoadError"))
                == QStringLiteral("Не удалось загрузить сообщения");
        },
        15000));
    EXPECT_FALSE(anna.find(QStringLiteral("emptyChatGreeting"), 0));
    // The chat list's next poll fails too: the sidebar says so under the rows it keeps.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QQuickItem *pill = anna.find(QStringLiteral("chatListError"), 0);
            return pill && pill->property("text").toString() == QStringLiteral("Не удалось обновить список чатов");
        },
        15000));

    ASSERT_TRUE(service.start({}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return anna.appState().history()->model()->rowCount() >= 1; }, 30000));
    EXPECT_FALSE(anna.find(QStringLiteral("historyLoadError"), 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !anna.find(QStringLiteral("chatListError"), 0); }, 15000));
    // Pictures asked for while the service was gone fail to load, and the image views say so; nothing else.
    // (Qt names the view "QML Image" or, when another module registered the class too, "QQuickImage".)
    QStringList warnings = anna.warnings();
    warnings.removeIf([](const QString &line) { return line.contains(QLatin1String("Image: MediaFetchException")); });
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
}
