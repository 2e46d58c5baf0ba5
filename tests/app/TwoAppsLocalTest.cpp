// Two app processes against one local service: Anna's window in this process, Boris's in a second process
// (this test program run again in peer mode, driven line by line over its standard input). A message sent
// from Anna's composer shows in Boris's window within a second; Boris's typing shows in Anna's header; Boris
// has the chat open, so he reads it and Anna's ticks turn double.
#include "AppPeer.h"
#include "LocalAppHarness.h"

#include "services/GrpcChannel.h"
#include "state/AppState.h"
#include "state/live/ChatLabels.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"
#include "support/QmlHarness.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryFile>
#include <QTest>
#include <gtest/gtest.h>

#include <iostream>
#include <poll.h>
#include <string>

using namespace apptest;

namespace {

constexpr auto kPeerFilter = "TwoAppsPeer.DISABLED_Serve";

void say(const std::string &line)
{
    peerSay(line);
}

// The second app: reads commands from standard input and answers each with one "peer: ..." line.
//   open <chat>         opens the chat in the sidebar          -> opened | failed
//   type <text>         types into the composer (no Enter)     -> typed | failed
//   wait <text>         waits up to 5 s for the text in the open chat's list -> seen | missing
//   quit
void servePeer()
{
    const LocalApp::ChannelMaker channel = peerChannel();
    if (!channel) {
        say("failed cert");
        return;
    }
    LocalApp app(channel);
    if (!app.window() || !app.signInDirect(peerAccount())) {
        say("failed sign-in");
        return;
    }
    say("ready");
    servePeerCommands([&](const std::string &line) {
        const QString command = QString::fromStdString(line);
        const QString verb = command.section(u' ', 0, 0);
        const QString arg = command.section(u' ', 1);
        if (verb == QLatin1String("open")) {
            say(app.openChat(arg) ? "opened" : "failed");
        } else if (verb == QLatin1String("type")) {
            QQuickItem *field = app.find(QStringLiteral("composerField"));
            if (field) {
                app.click(field);
                app.type(arg);
            }
            say(field ? "typed" : "failed");
        } else if (verb == QLatin1String("wait")) {
            const bool seen = QTest::qWaitFor(
                [&] {
                    QQuickItem *list = app.find(QStringLiteral("messageList"), 0);
                    return list && findText(list, arg);
                },
                5000);
            say(seen ? "seen" : "missing");
        } else {
            say("failed unknown");
        }
    });
}

} // namespace

TEST(TwoAppsPeer, DISABLED_Serve)
{
    servePeer();
}

TEST(TwoAppsLocal, SendTypingAndReadMarksBetweenTwoAppProcesses)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    Peer boris;
    ASSERT_TRUE(boris.start(service, kBoris, kPeerFilter));
    ASSERT_EQ(boris.ask(QStringLiteral("open ") + kAnnaBorisChat), QStringLiteral("opened"));

    LocalApp anna(service);
    ASSERT_TRUE(anna.window());
    ASSERT_TRUE(anna.signInDirect(kAnna));
    ASSERT_TRUE(anna.openChat(kAnnaBorisChat));
    QQuickItem *field = anna.find(QStringLiteral("composerField"));
    ASSERT_TRUE(field);
    anna.click(field);
    const QString text = QStringLiteral("Hello from the other process");
    anna.type(text);

    // Boris's window waits for it; Anna presses Enter: her list has it at once, his within a second.
    boris.send(QStringLiteral("wait ") + text);
    QElapsedTimer took;
    took.start();
    QTest::keyClick(anna.window(), Qt::Key_Return);
    QQuickItem *list = anna.find(QStringLiteral("messageList"));
    ASSERT_TRUE(list);
    EXPECT_TRUE(findText(list, text));
    EXPECT_EQ(boris.answer(5000), QStringLiteral("seen"));
    EXPECT_LT(took.elapsed(), 1000);

    // Boris has the chat open, so it is read on arrival: Anna's ticks turn double.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return anna.appState().labels()->lastOutgoingChecks(kAnnaBorisChat) == 2; }, 5000));

    // Boris types: Anna's header says so.
    ASSERT_EQ(boris.ask(QStringLiteral("type Hi Anna")), QStringLiteral("typed"));
    QQuickItem *subtitle = anna.find(QStringLiteral("headerSubtitle"));
    ASSERT_TRUE(subtitle);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QString line = anna.appState().labels()->typingLine(kAnnaBorisChat);
            return !line.isEmpty() && subtitle->property("text").toString() == line;
        },
        5000))
        << subtitle->property("text").toString().toStdString();
    EXPECT_TRUE(anna.warnings().isEmpty()) << anna.warnings().join(u'\n').toStdString();
}
