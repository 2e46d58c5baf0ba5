// The pop-out chat window's side of the main window, its own shutdown, the runner's arguments and exit codes.
#include "app/AppInfo.h"
#include "app/PoppedChat.h"
#include "app/PoppedChatWindow.h"
#include "app/PublicPreview.h"
#include "app/SessionGate.h"
#include "app/windows/AppRun.h"
#include "app/windows/FullChatWindow.h"
#include "app/windows/WindowArgs.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "support/QmlHarness.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A facility whose pop-out entry shows the test view and answers "window_close" like the real one.
struct PopOuts : ::testing::Test
{
    // Runs afresh for each test, so ids, recorded chats and shutdowns never carry over from one
    // test to the next.
    PopOuts()
    {
        // Reports success without loading a view: the tests on this fixture work with pop-outs
        // alone and never run the main window.
        facility.setMainEntry([](app::WindowHost &, const QJsonObject &) { return true; });
        facility.registerEntry(app::WindowKind::FullChat, [this](app::WindowHost &host, const QJsonObject &envelope) {
            chats << envelope.value(QStringLiteral("chatId")).toString();
            auto *shutdown = new app::WindowShutdown(host, &host);
            // Kept so a test can play the part of the window's own close button. The list holds
            // QPointers, which turn null when the object is deleted instead of dangling.
            shutdowns << shutdown;
            return host.load(QUrl(app::testWindowUrl()));
        });
    }
    app::WindowFacility facility;
    QStringList chats;
    QList<QPointer<app::WindowShutdown>> shutdowns;
};

} // namespace

TEST(FullChatArgs, KeysInOrderAndRoutedAsFullChat)
{
    // The name mixes Cyrillic with quotes to exercise the escaping. Here \" is a C++ escape for a
    // plain quote, while in the raw literal below the backslash is a real character of the JSON
    // text.
    const QString text = app::encodeFullChatArgs(QStringLiteral("g_1"), QStringLiteral("Дом \"№1\""));
    // Compared as a whole string, so the order of the keys counts too: w, chatId, name.
    EXPECT_EQ(text, QStringLiteral(R"({"w":"fullchat","chatId":"g_1","name":"Дом \"№1\""})"));
    const auto envelope = app::parseSubWindowArgs(text);
    ASSERT_TRUE(envelope);
    EXPECT_EQ(app::windowKindOf(*envelope), app::WindowKind::FullChat);
    EXPECT_EQ(envelope->value(QStringLiteral("name")).toString(), QStringLiteral("Дом \"№1\""));

    const app::WindowOptions options = app::fullChatWindowOptions();
    EXPECT_EQ(options.size, QSize(900, 640));
    EXPECT_EQ(options.minimumSize, QSize(420, 480));
    EXPECT_TRUE(options.centred);
    EXPECT_TRUE(options.frameless);
    EXPECT_FALSE(options.skipTaskbar);
}

// The test entry never shows its window: a window closed before it shows closes all the same.
TEST_F(PopOuts, PoppingOutBClosesAAndTwoClosesSendOne)
{
    app::FullChatController controller(facility);
    // Attached before the first window opens, so index 0 is certain to be the first close of the
    // test.
    QSignalSpy closed(&facility, &app::WindowFacility::windowClosed);
    controller.openFullChat(QStringLiteral("a"), QStringLiteral("A"));
    // Read now, because the next openFullChat replaces the id the controller holds.
    const quint64 first = controller.windowId();
    ASSERT_NE(first, 0u);
    controller.openFullChat(QStringLiteral("b"), QStringLiteral("B"));
    const quint64 second = controller.windowId();
    // QSignalSpy::wait counts only signals that arrive during the wait, so the close has to come
    // through the event loop and not from inside openFullChat.
    ASSERT_TRUE(closed.wait(2000));
    EXPECT_EQ(closed[0][0].toULongLong(), first);
    EXPECT_EQ(chats, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(facility.window(first));
    ASSERT_TRUE(facility.window(second));

    controller.closeFullChat();
    controller.closeFullChat(); // forgotten already: nothing more is sent
    ASSERT_TRUE(closed.wait(2000));
    EXPECT_EQ(closed[1][0].toULongLong(), second);
    // Gives a second close signal time to arrive; without the pause the count could be checked too
    // early to notice it.
    QTest::qWait(50);
    EXPECT_EQ(closed.size(), 2);
    // Zero stands for no pop-out, which is why the first id was checked against it.
    EXPECT_EQ(controller.windowId(), 0u);
}

TEST_F(PopOuts, ShutdownActsOnceForButtonAndMessage)
{
    app::FullChatController controller(facility);
    controller.openFullChat(QStringLiteral("a"), QStringLiteral("A"));
    ASSERT_EQ(shutdowns.size(), 1);
    QSignalSpy closed(&facility, &app::WindowFacility::windowClosed);
    shutdowns[0]->shutdownSelf(); // the strip's cross
    // Already true before the close signal has been waited for, so a message that comes in between
    // finds the shutdown done.
    EXPECT_TRUE(shutdowns[0]->done());
    controller.closeFullChat(); // then "window_close" from the main window
    ASSERT_TRUE(closed.wait(2000));
    QTest::qWait(50);
    EXPECT_EQ(closed.size(), 1);
}

TEST(PoppedChatView, SignInHintUntilTheSessionIsRestored)
{
    // Declaration order matters: locals are destroyed in reverse, so the view goes first, then the
    // popped chat and the state it reads, and the engine last.
    QQmlEngine engine;
    QmlWarnings warnings(engine);
    state::AppState appState(state::AppState::Ports{});
    // Set before the component is created, so that bindings can find the state when they are first
    // evaluated.
    common::AppEnv::of(&engine)->setAppState(&appState);
    app::PoppedChat popped(appState, nullptr, QStringLiteral("g1"));
    EXPECT_FALSE(popped.signedIn());
    EXPECT_FALSE(popped.opened()); // the chat is not listed
    QQmlComponent component(&engine, QUrl(app::poppedChatUrl()));
    // Passed as an initial property so that bindings see the object from their first evaluation.
    // The caller owns the created root, hence the unique_ptr.
    std::unique_ptr<QObject> root(component.createWithInitialProperties(
        {{QStringLiteral("popped"), QVariant::fromValue(static_cast<QObject *>(&popped))}}));
    ASSERT_TRUE(root) << component.errorString().toStdString();
    auto *hint = root->findChild<QQuickItem *>(QStringLiteral("signInHint"));
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->property("text").toString(), QStringLiteral("Войдите в Zelmor Chat, чтобы открыть чат"));
    // findChild returns hidden items as well, so this asks for more than an invisible panel: none
    // may be in the tree.
    EXPECT_FALSE(root->findChild<QQuickItem *>(QStringLiteral("chatPanel")));
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.text().toStdString();
}

TEST(Runner, ArgumentsAreDecodedStrictly)
{
    // In the last case C3 opens a two-byte sequence that "(" cannot continue, and ED A0 80 would
    // encode U+D800, which UTF-8 forbids. Each bad argument leaves an empty string in its place,
    // so "z" stays fourth.
    const struct
    {
        std::vector<const char *> argv;
        QStringList expected;
    } cases[] = {
        {{"prog", "a", "b"}, {QStringLiteral("a"), QStringLiteral("b")}}, {{"prog"}, {}},
        {{"prog", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"}, {QStringLiteral("Привет")}},
        {{"prog", "ok", "bad\xC3(", "\xED\xA0\x80", "z"},
            {QStringLiteral("ok"), QString(), QString(), QStringLiteral("z")}}, // invalid bytes, a surrogate
    };
    for (const auto &c : cases) {
        const QStringList got = app::decodeArguments(int(c.argv.size()), c.argv.data());
        // The argument count names the failing case, as it differs in each: 3, 1, 2 and 5.
        EXPECT_EQ(got, c.expected) << c.argv.size();
    }
}

TEST(Runner, ExitCodes)
{
    {
        // A main window without any root view: 1 at once.
        app::WindowFacility facility;
        facility.setMainEntry([](app::WindowHost &host, const QJsonObject &) {
            return host.load(QUrl(QStringLiteral("qrc:/no/such/Root.qml")));
        });
        EXPECT_EQ(app::runWindows(facility), 1);
    }
    {
        // The main window closes while a secondary window is open: 0.
        app::WindowFacility facility;
        facility.registerEntry(app::WindowKind::FullChat,
            [](app::WindowHost &host, const QJsonObject &) { return host.load(QUrl(app::testWindowUrl())); });
        facility.setMainEntry([](app::WindowHost &host, const QJsonObject &) {
            host.view()->show();
            return host.load(QUrl(app::testWindowUrl()));
        });
        quint64 secondary = 0;
        // runWindows blocks, so the steps are queued beforehand and run inside its event loop. The
        // captured locals outlive that loop.
        QTimer::singleShot(0, &facility, [&facility, &secondary] {
            secondary = facility.createWindow(app::encodeFullChatArgs(QStringLiteral("c"), QStringLiteral("C")));
            facility.window(secondary)->view()->show();
            // Id 0 is the main window.
            QTimer::singleShot(50, &facility, [&facility] { facility.window(0)->view()->close(); });
        });
        EXPECT_EQ(app::runWindows(facility), 0);
        // The secondary window outlives the run, which shows that the main window's close alone
        // ended it.
        EXPECT_TRUE(facility.window(secondary));
        EXPECT_TRUE(facility.window(secondary)->view()->isVisible());
        // This setting belongs to the whole application, so it is put back to Qt's default for the
        // tests that follow.
        QGuiApplication::setQuitOnLastWindowClosed(true);
    }
}

TEST(PublicPreviewCard, CountsAndButtons)
{
    // One decimal is shown below ten units and none from there on: 9999 is 9.999 thousand and
    // rounds to 10.0K, while 10000 gives 10K. The unit is chosen before rounding, so 999999
    // becomes 1000K and not 1.0M.
    const struct
    {
        qint64 count;
        const char *text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1.0K"}, {9999, "10.0K"}, {10000, "10K"}, {999999, "1000K"},
        {1000000, "1.0M"}, {25000000, "25M"}};
    for (const auto &c : cases)
        EXPECT_EQ(app::PublicPreview::compactCount(c.count), QString::fromLatin1(c.text)) << c.count;
    EXPECT_EQ(app::PublicPreview::countLineFor(1200, QStringLiteral("channel")), QStringLiteral("1.2K подписчиков"));
    EXPECT_EQ(app::PublicPreview::countLineFor(3, QStringLiteral("group")), QStringLiteral("3 участников"));

    QQmlEngine engine;
    // The gate and the preview are both looked up through the same engine, which is how exitToAuth
    // below reaches this gate.
    app::SessionGate *gate = app::SessionGate::of(&engine);
    gate->setStatus(app::SessionGate::Status::SignedOut);
    gate->setPublicPreview(true);
    EXPECT_EQ(gate->screen(), app::SessionGate::Screen::PublicPreview);
    app::PublicPreview::of(&engine)->exitToAuth();
    EXPECT_EQ(gate->screen(), app::SessionGate::Screen::Gate);
}
