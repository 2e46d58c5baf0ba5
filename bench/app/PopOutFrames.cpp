// The pop-out chat window (scripts/bench-popout.sh, Xvfb with software GL): the main window signed in to the
// local service pops a chat out the way the profile dialog does, and this measures the request's own handling,
// the time to the new window's first frame (goal <= 300 ms) and to its first frame that shows the chat's
// messages, and the memory the window adds to the process (goal <= +40 MiB). Each round closes the window
// and opens it again; the first round also pays for what the process had not loaded yet.
#include "app/AppQmlPlugins.h"
#include "app/PoppedChatWindow.h"
#include "app/windows/FullChatWindow.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/chatlist/ChatListState.h"
#include "state/navigation/NavigationState.h"
#include "state/profiles/ProfileState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"

#include "SignedInWindow.h"
#include "support/FrameFigures.h"
#include "support/FrameLoop.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickView>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using benchfig::percentile;

const QString kChat = QStringLiteral("g6"); // the seeded group of 10,000 messages
int kRounds = 6; // --rounds N

double heapMiB()
{
    return double(mallinfo2().uordblks) / 1048576.0;
}

double residentMiB()
{
    return double(benchfig::residentKiB()) / 1024.0;
}

// Idle for `ms`, then the allocator's free pages handed back, so the memory figures count what is held.
void settle(int ms)
{
    benchfig::spinFor(ms);
    malloc_trim(0);
}

struct Round
{
    double requestMs = -1; // the open call itself (the window and its views are made inside it)
    double firstFrameMs = -1;
    double chatFrameMs = -1; // the first frame after its message list holds the chat's rows
    double heapMiB = 0;
    double residentMiB = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    benchfig::prepareBenchProcess();
    QGuiApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds")); at > 0 && at + 1 < args.size())
        kRounds = std::max(1, args[at + 1].toInt());

    // The main window and its pop-out windows wired as the runner wires them.
    benchfig::SignedInWindow session;
    if (!session.start())
        return 1;
    app::WindowFacility &facility = session.facility;
    app::registerFullChatWindow(facility, [&] { return session.options(); });
    app::FullChatController chatWindows(facility);
    QObject::connect(&session.startup, &app::AppStartup::rootInstalled, &chatWindows, [&] {
        if (state::AppState *state = session.startup.appState())
            state->profile()->setChatWindows(&chatWindows);
    });
    if (!session.openMain(QSize(1180, 760)))
        return 1;
    if (!session.signIn()) {
        std::printf("FAILED: not signed in\n");
        return 1;
    }
    state::AppState &app = session.app();
    if (!benchfig::waitFor([&] { return app.chatList()->find(kChat) != nullptr; }, 10000)) {
        std::printf("FAILED: the chat list has no %s\n", qPrintable(kChat));
        return 1;
    }
    settle(500);

    const auto popped = [&]() -> app::WindowHost * {
        for (quint64 id : facility.windowIds())
            if (id != 0)
                return facility.window(id);
        return nullptr;
    };
    std::vector<Round> rounds;
    for (int r = 0; r < kRounds; ++r) {
        const double heapBefore = heapMiB();
        const double residentBefore = residentMiB();
        Round round;
        QElapsedTimer clock;
        clock.start();
        app.profile()->openMini(kChat);
        round.requestMs = double(clock.nsecsElapsed()) / 1e6;
        app::WindowHost *window = popped();
        if (!window || !window->view()) {
            std::printf("FAILED: no pop-out window in round %d\n", r);
            return 1;
        }
        state::AppState *poppedState = common::AppEnv::of(window->engine())->appState();
        bool chatShown = false;
        QObject::connect(window->view(), &QQuickWindow::frameSwapped, window, [&] {
            const double at = double(clock.nsecsElapsed()) / 1e6;
            if (round.firstFrameMs < 0)
                round.firstFrameMs = at;
            if (chatShown && round.chatFrameMs < 0)
                round.chatFrameMs = at;
        });
        if (!benchfig::waitFor(
                [&] {
                    chatShown = chatShown
                        || (poppedState && poppedState->nav()->active() == kChat
                            && poppedState->history()->model()->chatId() == kChat
                            && poppedState->history()->model()->count() > 0);
                    if (chatShown && round.chatFrameMs < 0)
                        window->view()->update();
                    return round.chatFrameMs >= 0;
                },
                15000)) {
            std::printf("FAILED: the pop-out did not show %s in round %d\n", qPrintable(kChat), r);
            return 1;
        }
        settle(1000);
        round.heapMiB = heapMiB() - heapBefore;
        round.residentMiB = residentMiB() - residentBefore;
        rounds.push_back(round);
        app.profile()->closeMini();
        if (!benchfig::waitFor([&] { return popped() == nullptr; }, 5000)) {
            std::printf("FAILED: the pop-out did not close in round %d\n", r);
            return 1;
        }
        settle(500);
    }

    const auto column = [&](double Round::*field, bool skipFirst) {
        std::vector<double> v;
        for (size_t i = skipFirst ? 1 : 0; i < rounds.size(); ++i)
            v.push_back(rounds[i].*field);
        return v;
    };
    const Round &first = rounds.front();
    std::printf("pop-out of %s, first round: request %.1f ms, first frame %.1f ms (goal <= 300), chat shown %.1f ms; "
                "heap %+.1f MiB, resident %+.1f MiB (goal <= +40)\n",
        qPrintable(kChat), first.requestMs, first.firstFrameMs, first.chatFrameMs, first.heapMiB, first.residentMiB);
    benchfig::goal("pop-out first frame, first round", first.firstFrameMs, 300);
    benchfig::goal("pop-out resident memory, first round", first.residentMiB, 40, "MiB");
    if (rounds.size() > 1) {
        const bool skip = true;
        std::printf("later rounds (%zu): request p50 %.1f ms; first frame p50 %.1f ms, max %.1f ms; chat shown p50 "
                    "%.1f ms; heap p50 %+.1f MiB, resident p50 %+.1f MiB\n",
            rounds.size() - 1, percentile(column(&Round::requestMs, skip), 0.5),
            percentile(column(&Round::firstFrameMs, skip), 0.5), percentile(column(&Round::firstFrameMs, skip), 1.0),
            percentile(column(&Round::chatFrameMs, skip), 0.5), percentile(column(&Round::heapMiB, skip), 0.5),
            percentile(column(&Round::residentMiB, skip), 0.5));
    }
    std::printf("resident now %.0f MiB\n", residentMiB());
    return 0;
}
