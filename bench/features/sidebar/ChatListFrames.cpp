// Frame costs of the sidebar's chat list on a real window: a 2,000-chat list scrolled by scripted flicks (the
// time each frame takes, from the animation step to the swapped frame), and a new message moving its chat to
// the top (the time from the event to the first frame that shows the row there, and how the model changed).
// Not a test: run it under Xvfb with software GL through scripts/chatlist-frames.sh, which prints the figures.
// With --size WxH the sidebar stands at its width in a window of that size, the chat background filling the
// rest, and a bare window of the same size flicks a list of plain rows over the same part beside it.
#include "features/common/AppEnv.h"
#include "features/sidebar/SidebarModel.h"
#include "state/AppState.h"
#include "state/chatlist/ChatListOrder.h"
#include "state/chatlist/ChatListState.h"
#include "state/live/LiveEventHandlers.h"
#include "state/stores/ChatListModel.h"
#include "support/BareScroll.h"
#include "support/Goals.h"
#include "support/WindowSize.h"
#include "widgets/SceneDefaults.h"
#include "widgets/ViewEnv.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

Q_IMPORT_QML_PLUGIN(Zelmor_Features_SidebarPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

constexpr int kChats = 2000;
constexpr int kFlickMs = 8000;
constexpr int kMoves = 30;
const QSize kOwnSize(332, 760);
constexpr int kSidebarWidth = 340; // the main window's

class BenchAccount : public state::AccountInfo
{
public:
    bool signedIn() const override { return true; }
    QString userId() const override { return QStringLiteral("1001"); }
    QString userName() const override { return QStringLiteral("Алиса"); }
    qint64 writeUntilMs() const override { return 0; }
};

std::vector<model::Chat> makeChats()
{
    static const char *const names[] = {"Борис Иванов", "Команда дизайна", "Вера Петрова", "Новости клуба",
        "Глеб Орлов", "Дина Лебедева", "Выпуск 2019", "Евгений Соколов"};
    std::vector<model::Chat> chats;
    chats.reserve(kChats);
    for (int i = 0; i < kChats; ++i) {
        model::Chat c;
        c.id = QStringLiteral("c%1").arg(i);
        c.name = QString::fromUtf8(names[i % 8]) + QStringLiteral(" %1").arg(i);
        c.txt = c.name.left(1) + c.name.section(QLatin1Char(' '), 1, 1).left(1);
        c.av = QStringLiteral("linear-gradient(135deg,#5C8CFF,#7C5CFF)");
        c.prev = QStringLiteral("Последнее сообщение в чате номер %1, довольно длинное, чтобы обрезаться").arg(i);
        c.timeUnix = 1'765'700'000 - i * 60;
        c.unread = i % 5 == 0 ? i % 37 : 0;
        c.mute = i % 11 == 0;
        c.group = i % 3 == 0;
        c.pin = i < 3;
        c.online = i % 7 == 0;
        c.verified = i % 13 == 0;
        c.draft = i % 17 == 0 ? QStringLiteral("черновик") : QString();
        chats.push_back(c);
    }
    return chats;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto at = size_t(std::min<double>(double(v.size()) - 1, std::ceil(p / 100.0 * double(v.size())) - 1));
    return v[at];
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QQuickItem *itemNamed(QQuickItem *root, const QString &name)
{
    if (!root || root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = itemNamed(child, name))
            return found;
    return nullptr;
}

// Runs the loop until `done` holds after a swapped frame, or the time is up.
bool waitFrames(QQuickWindow &window, const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    bool ok = false;
    auto link = QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (done()) {
            ok = true;
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    window.update();
    loop.exec();
    QObject::disconnect(link);
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    widgets::SceneDefaults::apply(); // the renderer and scene settings the app's windows draw with
    // One thread renders and animates, so a frame's cost is measured where it is made.
    if (qEnvironmentVariableIsEmpty("QSG_RENDER_LOOP"))
        qputenv("QSG_RENDER_LOOP", "basic");
    const QSize size = benchfig::takeWindowSize(argc, argv, kOwnSize);
    const bool sized = size != kOwnSize;
    const QSize sidebar = sized ? QSize(kSidebarWidth, size.height()) : kOwnSize;
    QGuiApplication application(argc, argv);

    BenchAccount account;
    state::AppState::Ports ports;
    ports.account = &account;
    state::AppState app(ports);
    app.chatList()->setChats(makeChats());

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    common::AppEnv::of(&engine)->setAppState(&app);
    widgets::ViewEnv::of(&engine)->setDark(true);
    QQmlComponent component(&engine);
    component.setData(sized ? QByteArray("import QtQuick\nimport Zelmor.Widgets\nimport Zelmor.Features.Sidebar\n"
                                         "Rectangle { color: \"#101014\"\n"
                                         "  Sidebar { width: ")
                + QByteArray::number(kSidebarWidth)
                + "; height: parent.height }\n"
                  "  Wallpaper { x: "
                + QByteArray::number(kSidebarWidth) + "; width: parent.width - x; height: parent.height } }"
                            : QByteArray("import QtQuick\nimport Zelmor.Features.Sidebar\n"
                                         "Rectangle { color: \"#101014\"; Sidebar { anchors.fill: parent } }"),
        QUrl(QStringLiteral("qrc:/bench-sidebar.qml")));
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    if (!root) {
        std::fprintf(stderr, "sidebar did not load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(size);
    root->setParentItem(window.contentItem());
    root->setSize(QSizeF(size));
    window.show();
    spin(500);

    QQuickItem *list = itemNamed(root.get(), QStringLiteral("chatList"));
    if (!list || list->property("count").toInt() != kChats) {
        std::fprintf(
            stderr, "the chat list is missing or not filled (%d rows)\n", list ? list->property("count").toInt() : -1);
        return 1;
    }

    // A hard flick, as a trackpad throws it, so the list crosses many rows a second.
    list->setProperty("maximumFlickVelocity", 8000);

    // Scripted flicks, down and up again at either end, while every frame is timed.
    std::vector<double> work;
    std::vector<double> intervals;
    QElapsedTimer clock;
    clock.start();
    qint64 frameStart = -1;
    qint64 lastSwap = -1;
    bool recording = false;
    QObject::connect(&window, &QQuickWindow::afterAnimating, [&] { frameStart = clock.nsecsElapsed(); });
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (recording && frameStart >= 0)
            work.push_back(double(now - frameStart) / 1e6);
        if (recording && lastSwap >= 0)
            intervals.push_back(double(now - lastSwap) / 1e6);
        lastSwap = now;
        frameStart = -1;
    });
    double direction = -1;
    double travelled = 0;
    double lastY = list->property("contentY").toDouble();
    auto flickAgain = [&] { benchfig::flickOn(list, direction); };
    QTimer flicker;
    flicker.setInterval(16);
    QObject::connect(&flicker, &QTimer::timeout, [&] {
        const double y = list->property("contentY").toDouble();
        travelled += std::abs(y - lastY);
        lastY = y;
        if (!list->property("flicking").toBool())
            flickAgain();
    });
    recording = true;
    flickAgain();
    flicker.start();
    spin(kFlickMs);
    flicker.stop();
    recording = false;
    QMetaObject::invokeMethod(list, "cancelFlick");
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    spin(300);

    // New messages in a chat a few rows down: the time to the frame that shows it on top of the others.
    auto *source = app.order()->folderModel();
    QSignalSpy moves(source, &QAbstractItemModel::rowsMoved);
    QSignalSpy resets(source, &QAbstractItemModel::modelReset);
    QSignalSpy removed(source, &QAbstractItemModel::rowsRemoved);
    std::vector<double> moveMs;
    std::vector<double> modelMs;
    std::vector<double> handlerMs;
    qint64 eventAt = 0;
    qint64 movedAt = 0;
    QObject::connect(source, &QAbstractItemModel::rowsMoved, [&] { movedAt = clock.nsecsElapsed(); });
    const int pins = 3;
    for (int i = 0; i < kMoves; ++i) {
        const QString id = source->data(source->index(pins + 8, 0), state::ChatListModel::IdRole).toString();
        QQuickItem *row = itemNamed(list, QStringLiteral("chatRow_") + id);
        QQuickItem *first = itemNamed(list,
            QStringLiteral("chatRow_") + source->data(source->index(pins, 0), state::ChatListModel::IdRole).toString());
        if (!row || !first) {
            std::fprintf(stderr, "rows not on screen\n");
            return 1;
        }
        const double topY = first->y();
        model::Message m;
        m.id = QStringLiteral("m%1").arg(i);
        m.seq = i + 1;
        m.text = QStringLiteral("новое сообщение");
        m.senderId = QStringLiteral("1002");
        m.timeUnix = 1'765'800'000 + i;
        // The same item, moved: a delegate made again or handed to another chat would change its name.
        const QString before = row->objectName();
        eventAt = clock.nsecsElapsed();
        app.live()->ingestRemote(id, m);
        handlerMs.push_back(double(clock.nsecsElapsed() - eventAt) / 1e6);
        const bool shown = waitFrames(
            window, [&] { return source->rowOf(id) == pins && row->y() == topY && row->objectName() == before; }, 3000);
        const double ms = double(clock.nsecsElapsed() - eventAt) / 1e6;
        if (!shown) {
            std::fprintf(stderr, "the row of %s did not reach the top\n", qPrintable(id));
            return 1;
        }
        moveMs.push_back(ms);
        modelMs.push_back(double(movedAt - eventAt) / 1e6);
        spin(50);
    }

    std::printf("chat list: %d chats, %dx%d window (the list %d px wide), render loop %s\n", kChats, size.width(),
        size.height(), sidebar.width(), qgetenv("QSG_RENDER_LOOP").constData());
    std::printf("flick: %zu frames over %.1f s, %.0f px scrolled\n", work.size(), kFlickMs / 1000.0, travelled);
    std::printf("frame time (animation step to swapped frame): p50 %.2f ms, p99 %.2f ms, max %.2f ms (goal p99 <= "
                "16.7 ms)\n",
        percentile(work, 50), percentile(work, 99), percentile(work, 100));
    const benchfig::BareFigures bare = benchfig::bareFlick(size, QRectF(QPointF(), QSizeF(sidebar)), kFlickMs / 2);
    benchfig::printBare("the same flicks over the list's part, frame time", bare);
    benchfig::frameGoal("chat list flick frame time p99", percentile(work, 99), size, kOwnSize, bare.p99);
    std::printf("frame interval: p50 %.2f ms, p99 %.2f ms\n", percentile(intervals, 50), percentile(intervals, 99));
    std::printf("new message to the frame with the row on top: p50 %.2f ms, max %.2f ms over %d messages\n",
        percentile(moveMs, 50), percentile(moveMs, 100), kMoves);
    std::printf("new message to the row move in the model: p50 %.2f ms, max %.2f ms (the event handler itself: p50 "
                "%.2f ms)\n",
        percentile(modelMs, 50), percentile(modelMs, 100), percentile(handlerMs, 50));
    std::printf("model changes per message: %.2f row moves, %lld resets, %lld removals\n",
        double(moves.size()) / kMoves, qlonglong(resets.size()), qlonglong(removed.size()));
    return 0;
}
