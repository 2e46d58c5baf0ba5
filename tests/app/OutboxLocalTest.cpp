// A text survives the app being killed right after Enter: Anna's window runs in a second process that the test
// SIGKILLs 0, 5, 20 or 100 ms after Enter, twenty times, starting it again each time. Every text reaches the
// service once and the restarted window shows it once: the outbox kept what was not acknowledged, and the
// service knew a repeat by its client id.
#include "AppPeer.h"
#include "LocalAppHarness.h"

#include "state/AppState.h"
#include "state/stores/HistoryState.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace apptest;

namespace {

constexpr auto kPeerFilter = "OutboxPeer.DISABLED_Serve";

int copiesIn(const std::vector<model::Message> &messages, const QString &text)
{
    return int(
        std::count_if(messages.begin(), messages.end(), [&](const model::Message &m) { return m.text == text; }));
}

// Anna's window with her chat with Boris open. Commands, one answer line each:
//   enter <text>   types the text into the composer and presses Enter          -> entered | failed
//   count <text>   how many messages of the open chat, stored ones, hold exactly this text, once the window has
//                  shown it at least once (up to 15 s)                              -> <number>
void servePeer()
{
    const std::unique_ptr<LocalApp> peer = peerAppInChat(kAnnaBorisChat);
    if (!peer)
        return;
    LocalApp &app = *peer;
    servePeerVerbs([&](const QString &verb, const QString &arg) {
        if (verb == QLatin1String("enter")) {
            QQuickItem *field = app.find(QStringLiteral("composerField"));
            if (!field) {
                peerSay("failed");
                return;
            }
            app.click(field);
            app.type(arg);
            QTest::keyClick(app.window(), Qt::Key_Return);
            peerSay("entered");
        } else if (verb == QLatin1String("count")) {
            auto stored = [&] {
                int n = 0;
                if (const auto *list = app.appState().history()->list(kAnnaBorisChat)) {
                    for (const auto &m : *list)
                        n += m->text == arg && m->id && !m->id->isEmpty() ? 1 : 0;
                }
                return n;
            };
            (void)QTest::qWaitFor([&] { return stored() > 0; }, 15000);
            peerSay(std::to_string(stored()));
        } else {
            peerSay("failed unknown");
        }
    });
}

} // namespace

TEST(OutboxPeer, DISABLED_Serve)
{
    servePeer();
}

TEST(OutboxLocal, TextsKilledRightAfterEnterArriveOnceAfterTheRestart)
{
    LocalService service;
    ASSERT_TRUE(service.startSeeded());
    const auto boris = service.client(kBoris);
    ASSERT_TRUE(boris);
    auto startAnna = [&] {
        auto peer = std::make_unique<Peer>();
        EXPECT_TRUE(peer->start(service, kAnna, kPeerFilter));
        return peer;
    };
    std::unique_ptr<Peer> anna = startAnna();

    const int delaysMs[] = {0, 5, 20, 100};
    QStringList texts;
    for (int trial = 0; trial < 20; ++trial) {
        const int delay = delaysMs[trial % 4];
        const QString text = QStringLiteral("outbox %1 killed after %2 ms").arg(trial).arg(delay);
        texts << text;
        ASSERT_EQ(anna->ask(QStringLiteral("enter ") + text), QStringLiteral("entered")) << trial;
        QElapsedTimer since;
        since.start();
        while (since.elapsed() < delay)
            QCoreApplication::processEvents(QEventLoop::AllEvents, int(delay - since.elapsed()));
        anna->kill();
        // The next start sends what the killed one left in its outbox.
        anna = startAnna();
        ASSERT_TRUE(anna);
    }

    // Each text is on the service once, and once in the window that came back last.
    auto onService
        = [&](const QString &text) { return copiesIn(boris->history(kAnnaBorisChat, 0, 200).messages, text); };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return std::all_of(texts.begin(), texts.end(), [&](const QString &t) { return onService(t) >= 1; }); },
        30000));
    for (const QString &text : std::as_const(texts)) {
        EXPECT_EQ(onService(text), 1) << text.toStdString();
        EXPECT_EQ(anna->ask(QStringLiteral("count ") + text, 20000), QStringLiteral("1")) << text.toStdString();
    }
}
