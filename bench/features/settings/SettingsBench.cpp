// The settings figures on a real window (scripts/bench-settings.sh, Xvfb with software GL): the one-second
// theme switch with the sidebar's chat list and a 10,000-message chat on screen (the time of each frame of the
// blend, p50/p99 over four switches, the swap intervals beside), and the settings search per keystroke (each
// prefix of a few queries, p99 and max).
// Goals: theme switch p99 <= 16.7 ms, search <= 2 ms a keystroke. With --size WxH only the theme switch, in a
// window of that size beside a bare window's blend of the same size (p99 <= 16.7 ms up to 1920x1080, reported
// beyond).
#include "features/common/AppEnv.h"
#include "features/settings/SettingsCatalog.h"
#include "state/AppState.h"
#include "state/chatlist/ChatListState.h"
#include "state/navigation/NavigationState.h"
#include "state/settings/SettingsState.h"
#include "state/stores/HistoryState.h"
#include "widgets/SceneDefaults.h"

#include "support/BareScroll.h"
#include "support/BenchHistory.h"
#include "support/FrameFigures.h"
#include "support/FrameLoop.h"
#include "support/WindowSize.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(Zelmor_Features_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_StickersPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ComposerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_SidebarPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_LegalPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

constexpr int kMessages = 10000;
constexpr int kChats = 400;
constexpr int kSwitches = 4;
const QSize kOwnSize(1180, 760);

state::MessageList history(qint64 now)
{
    benchfig::HistoryShape shape;
    shape.text = [](int i) {
        return i % 4 == 0 ? QStringLiteral("Длинное сообщение, которое переносится на несколько строк, потому что в "
                                           "нём много слов о том, как меняется тема.")
                          : QStringLiteral("Привет! Как дела?");
    };
    shape.senders = {{QStringLiteral("Борис Иванов"), QStringLiteral("u2")}};
    return benchfig::history(kMessages, now, shape);
}

void searchFigures()
{
    const QStringList queries{QStringLiteral("уведомления"), QStringLiteral("приглашения в группы"),
        QStringLiteral("политика конфиденциальности"), QStringLiteral("zelmor chat plura"), QStringLiteral("xyz")};
    std::vector<double> times;
    for (int round = 0; round < 20; ++round)
        for (const QString &query : queries)
            for (qsizetype n = 1; n <= query.size(); ++n) {
                QElapsedTimer t;
                t.start();
                const auto hits = settings::SettingsCatalog::searchHits(query.left(n));
                times.push_back(double(t.nsecsElapsed()) / 1e6);
                (void)hits;
            }
    std::printf("settings search: %d keystrokes, p50 %.3f ms, p99 %.3f ms, max %.3f ms\n", int(times.size()),
        benchfig::percentile(times, 0.5), benchfig::percentile(times, 0.99), benchfig::percentile(times, 1.0));
    benchfig::goal("settings search per keystroke, worst", benchfig::percentile(times, 1.0), 2);
}

} // namespace

int main(int argc, char *argv[])
{
    widgets::SceneDefaults::apply(); // the renderer and scene settings the app's windows draw with
    // One thread animates and renders, so a frame's cost is measured where it is made: the swap intervals of
    // an animation under Xvfb carry the emulated vertical sync's own jitter (p99 over 17 ms for a bare
    // moving rectangle).
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    const QSize size = benchfig::takeWindowSize(argc, argv, kOwnSize);
    QGuiApplication application(argc, argv);
    if (size == kOwnSize)
        searchFigures();

    state::AppState app(state::AppState::Ports{});
    std::vector<model::Chat> chats;
    for (int i = 0; i < kChats; ++i) {
        model::Chat c;
        c.id = QStringLiteral("c%1").arg(i);
        c.name = QStringLiteral("Чат %1").arg(i);
        c.timeUnix = app.nowUnix() - i * 60;
        c.prev = QStringLiteral("Последнее сообщение");
        chats.push_back(c);
    }
    app.chatList()->setChats(chats);
    app.nav()->openChat(chats[0].id, false);
    app.history()->setList(chats[0].id, history(app.nowUnix()));

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    common::AppEnv::of(view.engine())->setAppState(&app);
    view.resize(size);
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Zelmor.Widgets\nimport Zelmor.Features.Common\nimport "
                      "Zelmor.Features.Conversation\nimport Zelmor.Features.Sidebar\n"
                      "Wallpaper { width: "
            + QByteArray::number(size.width()) + "; height: " + QByteArray::number(size.height())
            + "\n"
              "  Sidebar { width: 340; height: parent.height }\n"
              "  ListView { x: 340; width: parent.width - 340; height: parent.height; clip: true\n"
              "    model: AppEnv.appState.history.model\n"
              "    delegate: MessageRow { width: ListView.view.width }\n"
              "    Component.onCompleted: positionViewAtEnd() } }",
        QUrl(QStringLiteral("qrc:/bench/ThemeSwitch.qml")));
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    view.setContent(QUrl(), &component, root);
    view.show();

    state::SettingsState *settings = app.settings();
    benchfig::FrameClock frames(view);
    (void)benchfig::waitFor([&] { return frames.swaps.size() >= 3; }, 5000);
    benchfig::spinFor(300);
    std::vector<double> work;
    std::vector<double> intervals;
    std::vector<int> positions; // each frame's index within its switch, to tell a slow start from a slow blend
    for (int round = 0; round < kSwitches; ++round) {
        frames.clear();
        const qint64 start = frames.now();
        settings->applyThemeMode(settings->dark() ? QStringLiteral("light") : QStringLiteral("dark"));
        (void)benchfig::waitFor([&] { return !settings->switching(); }, 3000);
        benchfig::spinFor(100); // the frame that ends the switch
        qint64 prev = start;
        for (qint64 swap : frames.swaps) {
            intervals.push_back(double(swap - prev) / 1e6);
            prev = swap;
        }
        for (size_t i = 0; i < frames.work.size(); ++i) {
            work.push_back(frames.work[i]);
            positions.push_back(int(i));
        }
        benchfig::spinFor(200);
    }
    std::printf("theme switch: %d switches, %d frames, frame time p50 %.2f ms, p99 %.2f ms, max %.2f ms "
                "(goal p99 <= 16.7)\n",
        kSwitches, int(work.size()), benchfig::percentile(work, 0.5), benchfig::percentile(work, 0.99),
        benchfig::percentile(work, 1.0));
    std::printf("  swap intervals p50 %.2f ms, p99 %.2f ms\n", benchfig::percentile(intervals, 0.5),
        benchfig::percentile(intervals, 0.99));
    std::vector<size_t> order(work.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return work[a] > work[b]; });
    std::printf("  slowest frames (ms @ frame of its switch):");
    for (size_t i = 0; i < std::min<size_t>(8, order.size()); ++i)
        std::printf(" %.2f@%d", work[order[i]], positions[order[i]]);
    std::printf("\n");
    const benchfig::BareFigures bare = benchfig::bareBlend(size, kSwitches);
    benchfig::printBare("a one-second colour blend, frame time", bare);
    benchfig::frameGoal("theme switch frame time p99", benchfig::percentile(work, 0.99), size, kOwnSize, bare.p99);
    return 0;
}
