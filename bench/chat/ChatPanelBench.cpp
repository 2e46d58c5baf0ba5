// The conversation panel on screen with 1,000 chats in the list and a 10,000-message chat in memory: the time
// from opening that chat to its first frame, the frame times of a scripted flick through it, and the resident
// memory, all over a window at rest; the window's start-up frames are reported apart. Run under Xvfb with software GL
// (scripts/bench-chat-panel.sh); the figures are counters.
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/chatlist/ChatListOrder.h"
#include "state/chatlist/ChatListState.h"
#include "state/chatlist/ChatRowsProxy.h"
#include "state/live/LiveEventHandlers.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/HistoryState.h"
#include "widgets/SceneDefaults.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include "support/FrameLoop.h"
#include "util/HeapDefaults.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <memory>

Q_IMPORT_QML_PLUGIN(Zelmor_Features_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_StickersPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ComposerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_SidebarPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

const QString kLongChat = QStringLiteral("c0");
const QString kOtherChat = QStringLiteral("c1");

class BenchAccount : public state::AccountInfo
{
public:
    bool signedIn() const override { return true; }
    QString userId() const override { return QStringLiteral("me"); }
    QString userName() const override { return QStringLiteral("Алиса"); }
    qint64 writeUntilMs() const override { return 0; }
};

double residentMiB();

struct Scene
{
    double rssData = 0;
    BenchAccount account;
    std::unique_ptr<state::AppState> app;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> window_;
    std::unique_ptr<QQuickItem> root;
    QQuickItem *list = nullptr;
    // The window's start-up frames (ms, sync to swap): its first frame, the ones after it until the hidden
    // sticker panel is made ahead, and those from then until the window rests.
    double firstFrame = 0;
    std::vector<double> startUp;
    std::vector<double> ahead;
    bool rested = false;

    Scene()
    {
        state::AppState::Ports ports;
        ports.account = &account;
        app = std::make_unique<state::AppState>(ports);
        std::vector<model::Chat> chats;
        for (int i = 0; i < 1000; ++i) {
            model::Chat c;
            c.id = QStringLiteral("c%1").arg(i);
            c.name = QStringLiteral("Чат номер %1").arg(i);
            c.txt = QStringLiteral("Ч");
            c.prev = QStringLiteral("Последнее сообщение в чате %1").arg(i);
            c.time = QStringLiteral("12:00");
            c.timeUnix = 1'765'700'000 - i;
            c.peerId = QStringLiteral("u%1").arg(i);
            chats.push_back(c);
        }
        app->chatList()->setChats(chats);
        state::MessageList list;
        for (int i = 1; i <= 10000; ++i) {
            auto m = std::make_shared<model::Message>();
            m->id = QStringLiteral("m%1").arg(i);
            m->seq = i;
            m->out = i % 3 == 0;
            m->text = i % 7 == 0 ? QStringLiteral("Длинное сообщение, которое переносится на вторую строку, чтобы "
                                                  "строки списка были разной высоты, как в настоящем чате %1")
                                       .arg(i)
                                 : QStringLiteral("Сообщение %1").arg(i);
            m->timeUnix = 1'760'000'000 + qint64(i) * 600;
            m->sender = m->out ? QStringLiteral("Алиса") : QStringLiteral("Борис");
            list.push_back(m);
        }
        app->history()->setList(kLongChat, list);
        app->history()->markLoaded(kLongChat);
        rssData = residentMiB();
        engine_ = std::make_unique<QQmlEngine>();
        window_ = std::make_unique<QQuickWindow>();
        QQmlEngine &engine = *engine_;
        QQuickWindow &window = *window_;

        engine.addImportPath(QStringLiteral("qrc:/"));
        common::AppEnv::of(&engine)->setAppState(app.get());
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Zelmor.Widgets\nimport Zelmor.Features.Chat\nimport "
                          "Zelmor.Features.Sidebar\nItem {\n"
                          "  Sidebar { width: 332; height: parent.height }\n"
                          "  ChatPanel { x: 342; width: parent.width - 342; height: parent.height }\n"
                          "  GlyphWarmup {}\n}\n",
            QUrl(QStringLiteral("qrc:/bench/Scene.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            qFatal("scene: %s", qPrintable(component.errorString()));
        window.resize(1180, 760);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(1180, 760));
        benchfig::SyncToSwap frames(window);
        window.show();
        waitFrames(3);
        startUp = frames.take();
        if (!startUp.empty()) {
            firstFrame = startUp.front();
            startUp.erase(startUp.begin());
        }
        // The benchmarks time a window at rest, as the user's is after its first seconds: the panel the
        // window makes ahead while idle is made before them, its frame figures kept apart.
        QObject *slot = root->findChild<QObject *>(QStringLiteral("stickerPanelSlot"));
        const bool made = slot
            && benchfig::waitFor(
                [&] { return slot->property("ahead").toBool() || slot->property("warmed").toBool(); }, 15000);
        auto before = frames.take();
        startUp.insert(startUp.end(), before.begin(), before.end());
        rested = made && benchfig::waitFor([&] { return slot->property("warmed").toBool(); }, 10000)
            && benchfig::settle(window);
        ahead = frames.take();
    }

    ~Scene()
    {
        root.reset();
        window_.reset();
        engine_.reset();
    }

    QQuickWindow &window() { return *window_; }

    void waitFrames(int n) { benchfig::waitFrames(*window_, n); }

    QQuickItem *messageList()
    {
        if (!list)
            list = root->findChild<QQuickItem *>(QStringLiteral("messageList"));
        return list;
    }
};

std::unique_ptr<Scene> theScene;
double rssAtStart = 0;

Scene &scene()
{
    if (!theScene)
        theScene = std::make_unique<Scene>();
    return *theScene;
}

// A line of /proc/self/status in MiB: "VmRSS", or its parts "RssAnon" (the heap) and "RssFile" (mapped
// libraries, among them the software GL driver's compiler).
double statusMiB(const QByteArray &key = "VmRSS")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

double residentMiB()
{
    return statusMiB();
}

// The calling thread's CPU time.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The window's start-up frames, apart from the figures of a window at rest: its first frame (the driver's
// shaders, the first glyphs), the frames after it, and the frames in which the hidden sticker panel is made
// ahead (the emoji glyph cache filled), which the window draws only once it has rested a moment.
void BM_WindowStartUpFrames(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.firstFrame);
    if (!s.rested)
        std::printf("FAILED: the window made no sticker panel ahead, or did not come to rest after it\n");
    state.counters["first_frame_ms"] = s.firstFrame;
    state.counters["startup_frames"] = double(s.startUp.size());
    state.counters["startup_max_ms"] = s.startUp.empty() ? 0 : *std::max_element(s.startUp.begin(), s.startUp.end());
    state.counters["ahead_frames"] = double(s.ahead.size());
    state.counters["ahead_max_ms"] = s.ahead.empty() ? 0 : *std::max_element(s.ahead.begin(), s.ahead.end());
}
BENCHMARK(BM_WindowStartUpFrames)->Iterations(1);

// From the open call (what a click on the row does) to the first frame on screen.
void BM_OpenLongChatFirstFrame(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        s.app->nav()->openChat(kOtherChat, false);
        s.waitFrames(2);
        state.SetIterationTime(
            benchfig::msToFrameAfter(s.window(), [&] { s.app->nav()->openChat(kLongChat, false); }) / 1e3);
    }
    state.counters["rows"] = s.app->history()->model()->count();
}
BENCHMARK(BM_OpenLongChatFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A flick through the open long chat: the time each frame takes from the start of its sync to its swap.
void BM_FlickFrameTimes(benchmark::State &state)
{
    Scene &s = scene();
    s.app->nav()->openChat(kLongChat, false);
    s.waitFrames(3);
    // Flicks through a chat at rest, as the user's are: the window's start-up work is done.
    if (!benchfig::settle(s.window()))
        std::printf("FAILED: the window did not come to rest\n");
    QQuickItem *list = s.messageList();
    benchfig::SyncToSwap recorder(s.window());
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i) {
            QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, i % 2 ? -4000.0 : 6000.0));
            QEventLoop loop;
            QTimer::singleShot(700, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    s.waitFrames(2);
    std::vector<double> frames = recorder.take();
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) {
        state.counters["frames"] = double(frames.size());
        state.counters["p50_ms"] = frames[frames.size() / 2];
        state.counters["p99_ms"] = frames[std::min(frames.size() - 1, size_t(double(frames.size()) * 0.99))];
        state.counters["max_ms"] = frames.back();
    }
}
BENCHMARK(BM_FlickFrameTimes)->Unit(benchmark::kMillisecond)->Iterations(1);

// Live messages into the open long chat with the list and the chat list on screen: bursts of 100 messages as
// the live stream hands them over, each followed by the frame that shows them. msgs_per_s is the state and
// model work of the bursts; frame_* the time from the end of a burst to that frame on screen.
void BM_LiveBurstOpenChat(benchmark::State &state)
{
    Scene &s = scene();
    s.app->nav()->openChat(kLongChat, false);
    s.waitFrames(3);
    QQuickItem *list = s.messageList();
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    s.waitFrames(2);
    // Bursts into a chat at rest: the views have filled their caches after the open.
    if (!benchfig::settle(s.window()))
        std::printf("FAILED: the window did not come to rest\n");
    std::vector<double> frames;
    std::vector<double> guiCpu;
    double busyNs = 0;
    qint64 messages = 0;
    static qint64 seq = 100'000;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 100; ++i) {
            model::Message m;
            m.id = QStringLiteral("live%1").arg(++seq);
            m.seq = seq;
            m.text = QStringLiteral("Новое сообщение %1").arg(seq);
            m.senderId = QStringLiteral("u0");
            m.sender = QStringLiteral("Борис");
            m.timeUnix = 1'766'000'000 + seq;
            s.app->live()->ingestRemote(kLongChat, std::move(m));
        }
        busyNs += double(timer.nsecsElapsed());
        messages += 100;
        // From the end of the burst to the first frame that shows it, and the GUI thread's own share of it
        // (steadier between runs than the frame: the render thread's share is mostly the rasteriser's).
        const double cpuBefore = threadCpuMs();
        frames.push_back(benchfig::msToFrameAfter(s.window(), [] {}));
        guiCpu.push_back(threadCpuMs() - cpuBefore);
    }
    std::sort(guiCpu.begin(), guiCpu.end());
    state.counters["gui_cpu_p50_ms"] = guiCpu[guiCpu.size() / 2];
    std::sort(frames.begin(), frames.end());
    state.counters["msgs_per_s"] = busyNs > 0 ? double(messages) / (busyNs / 1e9) : 0;
    state.counters["frame_p50_ms"] = frames[frames.size() / 2];
    state.counters["frame_max_ms"] = frames.back();
    state.counters["at_end"] = list->property("atYEnd").toBool() ? 1 : 0;
}
BENCHMARK(BM_LiveBurstOpenChat)->Unit(benchmark::kMillisecond)->Iterations(30);

// A message into a chat that is not open, the last of the listed ones, with both views on screen: the state
// and model work of the row moving to the top (us_per_msg), the frames left to the loop.
void BM_LiveMessageOtherChatOnScreen(benchmark::State &state)
{
    Scene &s = scene();
    s.app->nav()->openChat(kLongChat, false);
    s.waitFrames(3);
    auto *rows = s.app->order()->visibleModel();
    static qint64 seq = 0;
    for (auto _ : state) {
        const QString chatId = rows->chatAt(rows->rowCount() - 1).id;
        model::Message m;
        m.id = QStringLiteral("other%1").arg(++seq);
        m.seq = seq;
        m.text = QStringLiteral("Привет");
        m.senderId = QStringLiteral("u2");
        m.timeUnix = 1'767'000'000 + seq;
        s.app->live()->ingestRemote(chatId, std::move(m));
        state.PauseTiming();
        if (seq % 20 == 0)
            s.waitFrames(1);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiveMessageOtherChatOnScreen)->Unit(benchmark::kMicrosecond)->Iterations(400);

// Resident memory with 1,000 chats listed and the 10,000-message chat open and drawn.
void BM_ResidentMemory(benchmark::State &state)
{
    Scene &s = scene();
    s.app->nav()->openChat(kLongChat, false);
    s.waitFrames(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(residentMiB());
    state.counters["rss_MiB"] = residentMiB();
    state.counters["rss_anon_MiB"] = statusMiB("RssAnon");
    state.counters["rss_file_MiB"] = statusMiB("RssFile");
    state.counters["rss_at_start_MiB"] = rssAtStart;
    state.counters["rss_with_data_MiB"] = s.rssData;
    state.counters["message_bytes"] = double(sizeof(model::Message));
}
BENCHMARK(BM_ResidentMemory)->Iterations(1);

// With TALVIK_SMAPS set: the resident memory of each mapping source (library, heap, anonymous) at exit,
// largest first, to tell the driver's and Qt's mapped code from our own heap.
void printMappings()
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    QHash<QByteArray, double> rss;
    QByteArray name;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 5 && parts[0].contains('-') && !line.endsWith(':') && !parts[0].endsWith(':')) {
            name = parts.size() >= 6 ? parts[5] : QByteArray("[anon]");
            name = name.mid(name.lastIndexOf('/') + 1);
        } else if (parts.size() >= 2 && parts[0] == "Rss:") {
            rss[name] += parts[1].toDouble() / 1024.0;
        }
    }
    QList<std::pair<double, QByteArray>> sorted;
    for (auto it = rss.cbegin(); it != rss.cend(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (qsizetype i = 0; i < std::min<qsizetype>(sorted.size(), 25); ++i)
        std::fprintf(stderr, "%8.1f MiB  %s\n", sorted[i].first, sorted[i].second.constData());
}

} // namespace

int main(int argc, char **argv)
{
    util::HeapDefaults::apply(); // as the application does
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    widgets::SceneDefaults::apply(); // as the application's windows do
    rssAtStart = residentMiB();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (qEnvironmentVariableIsSet("TALVIK_SMAPS"))
        printMappings();
    theScene.reset();
    return 0;
}
