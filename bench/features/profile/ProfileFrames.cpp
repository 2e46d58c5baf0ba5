// The profile dialog of a person whose direct chat holds 2,000 photos in memory, opened over the window (the
// chat list, that chat's messages and its header) as the header does: the time from opening the profile to its first
// frame, and the frame times of a scroll through the media grid. Run under Xvfb with software GL
// (scripts/bench-profile.sh).
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "support/ConversationScene.h"
#include "support/FrameFigures.h"
#include "support/FrameLoop.h"
#include "widgets/SceneDefaults.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <mutex>

Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ProfilePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_StickersPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ComposerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_SidebarPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

class BenchAccount : public state::AccountInfo
{
public:
    bool signedIn() const override { return true; }
    QString userId() const override { return QStringLiteral("me"); }
    QString userName() const override { return QStringLiteral("Алиса"); }
    qint64 writeUntilMs() const override { return 0; }
};

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    widgets::SceneDefaults::apply(); // the renderer and scene settings the app's windows draw with
    QGuiApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    BenchAccount account;
    state::AppState::Ports ports;
    ports.account = &account;
    state::AppState app(ports);
    model::Chat dm;
    dm.id = QStringLiteral("dm_me_u2");
    dm.name = QStringLiteral("Борис");
    dm.peerId = QStringLiteral("u2");
    auto chats = benchfig::sidebarChats(20);
    chats.insert(chats.begin(), dm);
    app.chatList()->setChats(chats);
    state::MessageList list;
    for (int i = 1; i <= 2000; ++i) {
        auto m = std::make_shared<model::Message>();
        m->id = QStringLiteral("p%1").arg(i);
        m->seq = i;
        m->timeUnix = 1'760'000'000 + qint64(i) * 600;
        model::MediaFile photo;
        photo.name = QStringLiteral("IMG_%1.jpg").arg(i);
        photo.kind = QStringLiteral("photo");
        m->media = {photo};
        list.push_back(m);
    }
    app.history()->setList(dm.id, list);
    app.nav()->openChat(dm.id, false);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    common::AppEnv::of(&engine)->setAppState(&app);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Zelmor.Features.Profile\nProfileLayer {}\n",
        QUrl(QStringLiteral("qrc:/bench/ProfileScene.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    if (!root)
        qFatal("scene: %s", qPrintable(component.errorString()));
    QQuickWindow window;
    window.resize(1180, 760);
    // The window as the user has it when they open a profile: the chat list, the chat's messages and header.
    const auto sidebar = benchfig::chatView(
        engine, window.contentItem(), "import Zelmor.Features.Sidebar\nSidebar { width: 332; height: 760 }");
    QQuickItem pane(window.contentItem());
    pane.setPosition(QPointF(332, 0));
    pane.setSize(QSizeF(1180 - 332, 760));
    const auto chat = benchfig::conversation(engine, &pane);
    const auto header
        = benchfig::chatView(engine, &pane, "import Zelmor.Features.Chat\nChatHeader { width: parent.width }");
    const auto warmup = benchfig::glyphWarmup(engine, window.contentItem());
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(1180, 760));
    window.show();
    benchfig::waitFrames(window, 3);
    if (!benchfig::settle(window))
        std::printf("FAILED: the window did not come to rest\n");

    // Opening the profile: from the call to the swap of the first frame synchronised after it (a frame already
    // under way when the call was made does not show it).
    std::vector<double> opens;
    for (int i = 0; i < 10; ++i) {
        app.nav()->closeModal();
        benchfig::waitFrames(window, 2);
        opens.push_back(benchfig::msToFrameAfter(
            window, [&] { app.nav()->openProfile(QStringLiteral("Борис"), QStringLiteral("u2")); }));
    }
    std::printf("profile_open_first_frame_ms first=%.2f p50=%.2f max=%.2f items=%d\n", opens.front(),
        benchfig::percentile(opens, 0.5), benchfig::percentile(opens, 1.0), app.profile()->items()->count());

    // Scrolling the dialog through the grid: each frame's synchronisation to its swap, and the intervals
    // between swaps (those also hold the GUI thread's part of a frame, delegates made on the way included).
    QQuickItem *flick = benchfig::named(root.get(), QStringLiteral("profileScroll"));
    std::mutex lock;
    std::vector<double> frames;
    std::vector<qint64> swaps;
    QElapsedTimer frame;
    QElapsedTimer clock;
    clock.start();
    auto start = QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window,
        [&] {
            std::lock_guard guard(lock);
            frame.start();
        },
        Qt::DirectConnection);
    auto end = QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&] {
            std::lock_guard guard(lock);
            if (frame.isValid())
                frames.push_back(double(frame.nsecsElapsed()) / 1e6);
            frame.invalidate();
            swaps.push_back(clock.nsecsElapsed());
        },
        Qt::DirectConnection);
    std::vector<double> intervals;
    if (flick) {
        for (int i = 0; i < 6; ++i) {
            {
                std::lock_guard guard(lock);
                swaps.clear();
            }
            QMetaObject::invokeMethod(flick, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, i % 2 ? 5000.0 : -6000.0));
            wait(700);
            std::lock_guard guard(lock);
            for (size_t k = 1; k < swaps.size(); ++k)
                intervals.push_back(double(swaps[k] - swaps[k - 1]) / 1e6);
        }
    } else {
        std::printf("FAILED: the dialog has no scroller\n");
    }
    QObject::disconnect(start);
    QObject::disconnect(end);
    {
        std::lock_guard guard(lock);
        std::printf("profile_scroll frames=%zu p50_ms=%.2f p99_ms=%.2f content_px=%.0f\n", frames.size(),
            benchfig::percentile(frames, 0.5), benchfig::percentile(frames, 0.99),
            flick ? flick->property("contentHeight").toDouble() : 0.0);
        std::printf("profile_scroll_swap_intervals n=%zu p50_ms=%.2f p99_ms=%.2f\n", intervals.size(),
            benchfig::percentile(intervals, 0.5), benchfig::percentile(intervals, 0.99));
    }

    root.reset();
    return 0;
}
