// The narrow layout of the real main window (scripts/bench-mobile.sh, Xvfb with software GL), signed in to the
// local service with its seeded 10,000-message group: frame times while a chat flies open from its home row
// and while it goes back (edge drag, Escape), p50/p99 (goal p99 <= 16.7 ms at 420x800); the time from a
// resize across the desktop width (1180x760 <-> 420x800) with that chat open to the settled frame (goal
// <= 100 ms); and the memory the narrow views take (goal <= +40 MiB). With --trace, each switch is followed by
// what each of its frames changed (support/FrameTrace.h); its figures then count the tracing too.
//
// A frame's time is the whole of its update on the one thread that animates and renders (animation step,
// polish, synchronisation, rendering, swap). Work done outside a frame (a view made on a tap) shows in the
// time from the input to the first frame and in the swap intervals, printed beside it.
#include "app/AppQmlPlugins.h"
#include "features/mobile/MobileShellState.h"
#include "state/AppState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"

#include "SignedInWindow.h"
#include "support/BareScroll.h"
#include "support/FrameFigures.h"
#include "support/FrameLoop.h"
#include "support/FrameTrace.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using benchfig::percentile;

const QString kChat = QStringLiteral("g6"); // the seeded group of 10,000 messages
constexpr QSize kNarrow(420, 800);
constexpr QSize kWide(1180, 760);
int kRounds = 8; // --rounds N
bool kTrace = false; // --trace: what each frame of the layout switches changed

// Heap in use (bytes), from the allocator.
double heapMiB()
{
    return double(mallinfo2().uordblks) / 1048576.0;
}

QQuickItem *visibleNamed(QQuickItem *root, const QString &name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = visibleNamed(child, name))
            return found;
    return nullptr;
}

// The frames of one motion: `act` starts it, and it has ended once no frame came for `quietMs`.
struct Motion
{
    double firstMs = -1; // input to the first frame
    std::vector<double> intervals; // input to the first frame, then frame to frame
    std::vector<double> work;
    double settledMs = -1; // input to the last frame before the quiet
};

Motion runMotion(benchfig::FrameClock &frames, const std::function<void()> &act, int quietMs, int capMs = 4000)
{
    frames.clear();
    const qint64 start = frames.now();
    act();
    (void)benchfig::waitFor(
        [&] {
            const qint64 last = frames.swaps.empty() ? start : frames.swaps.back();
            return !frames.swaps.empty() && frames.now() - last > qint64(quietMs) * 1000000;
        },
        capMs);
    Motion m;
    qint64 prev = start;
    for (qint64 s : frames.swaps) {
        m.intervals.push_back(double(s - prev) / 1e6);
        prev = s;
    }
    if (!frames.swaps.empty()) {
        m.firstMs = double(frames.swaps.front() - start) / 1e6;
        m.settledMs = double(frames.swaps.back() - start) / 1e6;
    }
    m.work = frames.work;
    return m;
}

struct Figures
{
    std::vector<double> first, intervals, work;
    void add(const Motion &m)
    {
        first.push_back(m.firstMs);
        intervals.insert(intervals.end(), m.intervals.begin(), m.intervals.end());
        work.insert(work.end(), m.work.begin(), m.work.end());
    }
    void print(const char *what) const
    {
        std::printf("%s: %zu frames over %zu runs\n", what, work.size(), first.size());
        std::printf("  frame time p50 %.2f ms, p99 %.2f ms, max %.2f ms (goal p99 <= 16.7)\n", percentile(work, 0.5),
            percentile(work, 0.99), percentile(work, 1.0));
        benchfig::goal(std::string(what) + ": frame time p99", percentile(work, 0.99), 16.7);
        std::printf("  input to first frame p50 %.1f ms, max %.1f ms; swap intervals p50 %.2f ms, p99 %.2f ms\n",
            percentile(first, 0.5), percentile(first, 1.0), percentile(intervals, 0.5), percentile(intervals, 0.99));
    }
};

} // namespace

int main(int argc, char *argv[])
{
    benchfig::prepareBenchProcess();
    QGuiApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--rounds")); at > 0 && at + 1 < args.size())
        kRounds = std::max(2, args[at + 1].toInt());
    kTrace = args.contains(QStringLiteral("--trace"));

    benchfig::SignedInWindow session;
    if (!session.start())
        return 1;
    app::WindowHost *host = session.openMain(kNarrow);
    if (!host)
        return 1;
    QQuickView *view = host->view();
    const auto find = [&](const QString &name) { return visibleNamed(view->contentItem(), name); };
    const QString rowName = QStringLiteral("mobileChatRow_") + kChat;
    if (!session.signIn([&] { return find(rowName) != nullptr; })) {
        std::printf("FAILED: not signed in, or the home has no row of %s\n", qPrintable(kChat));
        return 1;
    }
    state::AppState &app = session.app();
    const auto shellOf = [&]() -> mobile::MobileShellState * {
        QQuickItem *layer = find(QStringLiteral("narrowShell"));
        auto *shell = layer ? layer->property("item").value<QQuickItem *>() : nullptr;
        return shell ? shell->property("shellState").value<mobile::MobileShellState *>() : nullptr;
    };
    mobile::MobileShellState *shell = shellOf();
    if (!shell) {
        std::printf("FAILED: no narrow shell\n");
        return 1;
    }
    benchfig::FrameClock frames(*view);
    const auto quietFor = [&](int ms) {
        (void)runMotion(
            frames, [] {}, ms, 2000);
    };
    // The tap's own handling before any frame (the first open also makes the chat screen).
    std::vector<double> tapMs;
    const auto tapRow = [&] {
        QQuickItem *row = find(rowName);
        // The home may still be ordering its rows: the row is brought into the window as a scroll would.
        for (QQuickItem *up = row ? row->parentItem() : nullptr; up; up = up->parentItem()) {
            if (!up->inherits("QQuickFlickable"))
                continue;
            const double y = row->mapToItem(up, QPointF(0, row->height() / 2)).y();
            if (y < 0 || y > up->height())
                up->setProperty("contentY", up->property("contentY").toDouble() + y - up->height() / 2);
            break;
        }
        if (row)
            benchfig::spinFor(50);
        const qint64 start = frames.now();
        if (row)
            QTest::mouseClick(
                view, Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
        tapMs.push_back(double(frames.now() - start) / 1e6);
    };

    // The chat opened once and scrolled up to its first message.
    tapRow();
    if (!benchfig::waitFor(
            [&] {
                return shell->chatOpen() && app.history()->model()->chatId() == kChat
                    && app.history()->model()->count() > 0 && !app.history()->activeLoading();
            },
            10000)) {
        std::printf("FAILED: the chat did not open\n");
        return 1;
    }
    // The whole history paged in as the user scrolls up to the chat's first message: up a screen a frame, the
    // list asking for each older page itself. Pages asked for beside the list's own (with the list at its
    // newest rows) would move the window away from the rows in view, and the list would page it back. The list
    // keeps a window of the history (older pages give the newest rows back), so the messages paged through are
    // counted by their ids as the pages come.
    QElapsedTimer fetch;
    fetch.start();
    QSet<QString> seen;
    QQuickItem *list = find(QStringLiteral("messageList"));
    if (!list) {
        std::printf("FAILED: the chat has no message list\n");
        return 1;
    }
    const auto atFirstMessage
        = [&] { return list->property("atYBeginning").toBool() && !app.history()->hasMoreHistory(kChat); };
    while (!atFirstMessage() && fetch.elapsed() < 120000) {
        if (!list->property("atYBeginning").toBool())
            list->setProperty("contentY", list->property("contentY").toDouble() - 800);
        (void)benchfig::waitFrames(*view, 1);
        if (const state::MessageList *messages = app.history()->list(kChat))
            for (const auto &m : *messages)
                if (m->id)
                    seen.insert(*m->id);
    }
    const int shown = app.history()->list(kChat) ? int(app.history()->list(kChat)->size()) : 0;
    std::printf("chat %s: %lld messages paged through in %.1f s, %s; %d rows kept; render loop %s\n", qPrintable(kChat),
        static_cast<long long>(seen.size()), double(fetch.elapsed()) / 1000.0,
        atFirstMessage() ? "up to its first message" : "NOT up to its first message", shown,
        qgetenv("QSG_RENDER_LOOP").constData());
    QTest::keyClick(view, Qt::Key_Escape);
    (void)benchfig::waitFor([&] { return !shell->chatBuilt(); }, 3000);
    quietFor(300);

    // The chat flies open from its row, then goes back with Escape or the edge drag.
    Figures open;
    Figures escape;
    Figures drag;
    const auto opened = [&] { return shell->chatOpen() && shell->chatProgress() == 1; };
    for (int round = 0; round < kRounds; ++round) {
        const Motion o = runMotion(frames, tapRow, 150);
        if (!opened()) {
            std::printf("FAILED: the chat did not open in round %d\n", round);
            return 1;
        }
        open.add(o);
        if (round % 2 == 0) {
            escape.add(runMotion(
                frames, [&] { QTest::keyClick(view, Qt::Key_Escape); }, 150));
        } else {
            // A finger from the left edge across two thirds of the window, a step a frame, then let go.
            const Motion m = runMotion(
                frames,
                [&] {
                    // The first 32 px are the system's own back zone; the chat's edge strip lies after it.
                    QPoint at(50, kNarrow.height() / 2);
                    QTest::mousePress(view, Qt::LeftButton, {}, at);
                    for (int step = 0; step < 24; ++step) {
                        at.rx() += 12;
                        const size_t before = frames.swaps.size();
                        QTest::mouseMove(view, at);
                        (void)benchfig::waitFor([&] { return frames.swaps.size() > before; }, 200);
                    }
                    QTest::mouseRelease(view, Qt::LeftButton, {}, at);
                },
                150);
            drag.add(m);
        }
        if (!benchfig::waitFor([&] { return !shell->chatBuilt(); }, 3000)) {
            std::printf("FAILED: back did not close the chat in round %d\n", round);
            return 1;
        }
        quietFor(200);
    }
    open.print("chat-open flight at 420x800");
    tapMs.erase(tapMs.begin()); // the first open, which also fetched the history
    std::printf("  the tap's handling before the first frame: p50 %.1f ms, max %.1f ms\n", percentile(tapMs, 0.5),
        percentile(tapMs, 1.0));
    escape.print("back with Escape");
    drag.print("back with the edge drag");
    benchfig::printBare("a page sliding in and back, frame time",
        benchfig::bareSlide(kNarrow, mobile::MobileShellState::kChatMs, kRounds));

    // Across the desktop width with the chat open: to the settled frame, both ways.
    const auto heapAt = [] { return heapMiB(); };
    tapRow();
    (void)benchfig::waitFor(opened, 3000);
    quietFor(300);
    view->resize(kWide);
    (void)benchfig::waitFor([&] { return find(QStringLiteral("sidebar")) != nullptr; }, 5000);
    quietFor(400);
    malloc_trim(0);
    const double wideHeap = heapAt();
    const long wideKiB = benchfig::residentKiB();
    std::unique_ptr<benchfig::FrameTrace> trace;
    if (kTrace) {
        trace = std::make_unique<benchfig::FrameTrace>(*view);
        trace->watch(app.history()->model());
    }
    const auto traced = [&](const char *what, const std::function<void()> &act) {
        if (trace)
            trace->start();
        act();
        if (trace)
            trace->stop(what);
    };
    std::vector<double> toNarrow;
    std::vector<double> toWide;
    std::vector<double> firstNarrow;
    std::vector<double> firstWide;
    std::vector<double> narrowHeaps;
    long narrowKiB = 0;
    for (int round = 0; round < kRounds; ++round) {
        Motion n;
        traced("wide -> narrow", [&] {
            n = runMotion(
                frames, [&] { view->resize(kNarrow); }, 250);
        });
        mobile::MobileShellState *s = shellOf();
        if (!s || !s->chatOpen() || app.nav()->active() != kChat) {
            std::printf("FAILED: the narrow window did not show the chat in round %d\n", round);
            return 1;
        }
        toNarrow.push_back(n.settledMs);
        firstNarrow.push_back(n.firstMs);
        quietFor(200);
        malloc_trim(0);
        narrowHeaps.push_back(heapAt());
        narrowKiB = benchfig::residentKiB();
        Motion w;
        traced("narrow -> wide", [&] {
            w = runMotion(
                frames, [&] { view->resize(kWide); }, 250);
        });
        if (!find(QStringLiteral("sidebar")) || app.nav()->active() != kChat) {
            std::printf("FAILED: the desktop did not show the chat in round %d\n", round);
            return 1;
        }
        toWide.push_back(w.settledMs);
        firstWide.push_back(w.firstMs);
        quietFor(200);
    }
    malloc_trim(0);
    const double wideHeapAfter = heapAt();
    std::printf("wide -> narrow with the chat open, to the settled frame: p50 %.1f ms, max %.1f ms over %d "
                "(goal <= 100)\n",
        percentile(toNarrow, 0.5), percentile(toNarrow, 1.0), kRounds);
    std::printf("  to its first frame: p50 %.1f ms\n", percentile(firstNarrow, 0.5));
    benchfig::goal("wide -> narrow with the chat open, to the settled frame, p99", percentile(toNarrow, 0.99), 100);
    std::printf("narrow -> wide with the chat open, to the settled frame: p50 %.1f ms, max %.1f ms over %d "
                "(goal <= 100)\n",
        percentile(toWide, 0.5), percentile(toWide, 1.0), kRounds);
    std::printf("  to its first frame: p50 %.1f ms\n", percentile(firstWide, 0.5));
    benchfig::goal("narrow -> wide with the chat open, to the settled frame, p99", percentile(toWide, 0.99), 100);
    std::printf("memory of the narrow views over the desktop's, chat open: heap %+.1f MiB (first switch), %+.1f MiB "
                "(last), resident %+.1f MiB (goal <= +40)\n",
        narrowHeaps.front() - wideHeap, narrowHeaps.back() - wideHeap, double(narrowKiB - wideKiB) / 1024.0);
    benchfig::goal("memory of the narrow views, resident", double(narrowKiB - wideKiB) / 1024.0, 40, "MiB");
    std::printf("heap of the wide window after %d round trips: %+.1f MiB; resident now %.0f MiB\n", kRounds,
        wideHeapAfter - wideHeap, double(benchfig::residentKiB()) / 1024.0);
    return 0;
}
