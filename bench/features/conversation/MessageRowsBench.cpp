// Opens a group chat of 10,000 messages in a window of message rows and flicks through it one step per frame,
// then prints the time to the first frame, frame-time percentiles and resident memory. Run under Xvfb with
// software GL (scripts/bench-message-rows.sh). With --size WxH the list fills a window of that size beside the
// sidebar's place, over the chat background; a bare window's list of plain rows scrolls the same steps over the
// same part beside it, and the frame goal is judged (p99 <= 16.7 ms up to 1920x1080, reported beyond).
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "widgets/SceneDefaults.h"
#include "widgets/ViewEnv.h"

#include "support/BareScroll.h"
#include "support/BenchHistory.h"
#include "support/FrameFigures.h"
#include "support/WindowSize.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Zelmor_Features_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

constexpr int kMessages = 10000;
int kFrames = 600;
constexpr double kStep = 45; // px per frame: a brisk flick at 60 frames a second
const QSize kOwnSize(1180, 760);
constexpr int kListX = 340; // the sidebar's place beside the list

state::MessageList history(qint64 now)
{
    static const char *texts[] = {
        "Привет! Как дела?",
        "**Важно:** встреча перенесена на *завтра*, подробности у @boris",
        "Смотри https://example.com/article — там всё по теме #дизайн",
        "Код: `const x = 42;` и ||ответ на загадку|| в конце",
        "Ок",
        "Длинное сообщение, которое переносится на несколько строк, потому что в нём много слов и мыслей о "
        "том, как сделать интерфейс быстрым даже на слабом компьютере без видеокарты.",
    };
    benchfig::HistoryShape shape;
    shape.text = [](int i) { return QString::fromUtf8(texts[i % 6]); };
    shape.senders = {
        {QStringLiteral("Борис Иванов"), QStringLiteral("u2")}, {QStringLiteral("Вера Петрова"), QStringLiteral("u3")}};
    shape.reactEvery = 7;
    shape.replyEvery = 11;
    return benchfig::history(kMessages, now, shape);
}

} // namespace

using benchfig::percentile;
using benchfig::residentKiB;

int main(int argc, char *argv[])
{
    widgets::SceneDefaults::apply(); // the renderer and scene settings the app's windows draw with
    const QSize size = benchfig::takeWindowSize(argc, argv, kOwnSize);
    const bool sized = size != kOwnSize;
    // The list's part of the window: the conversation's column beside the sidebar's place.
    const QRectF listArea = sized ? QRectF(kListX, 0, size.width() - kListX, size.height()) : QRectF(340, 0, 820, 760);
    QGuiApplication application(argc, argv);
    // A second argument: the number of flick frames (default 600).
    if (argc > 2)
        kFrames = std::max(10, atoi(argv[2]));
    state::AppState app(state::AppState::Ports{});
    model::Chat chat;
    chat.id = QStringLiteral("g1");
    chat.name = QStringLiteral("Команда");
    chat.group = true;
    chat.kind = QStringLiteral("group");
    model::Chat warm = chat;
    warm.id = QStringLiteral("w1");
    app.chatList()->setChats({chat, warm});
    const state::MessageList list = history(app.nowUnix());
    // A small chat opened first loads what every window has loaded before a chat opens (plugins, fonts).
    state::MessageList warmList(list.end() - 40, list.end());

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/")); // where our QML modules live
    common::AppEnv::of(view.engine())->setAppState(&app);
    widgets::ViewEnv::of(view.engine())->setReduceMotion(true);
    view.resize(size);
    view.setColor(QColor(0x0B, 0x0B, 0x10));
    QQmlComponent component(view.engine());
    // "plain" as the first argument: a one-line text delegate, the floor that the rows are compared with.
    const bool plain = argc > 1 && qstrcmp(argv[1], "plain") == 0;
    // "reuse": the list hands rows that leave the view to the rows that enter it.
    const QByteArray reuse = argc > 1 && qstrcmp(argv[1], "reuse") == 0 ? "reuseItems: true; " : "";
    const QByteArray delegate = plain ? "Text { required property string text; width: ListView.view.width; height: 60; "
                                        "color: 'white'; text: text }"
                                      : "MessageRow { width: ListView.view.width }";
    component.setData(
        "import QtQuick\nimport Zelmor.Widgets\nimport Zelmor.Features.Common\nimport Zelmor.Features.Conversation\n"
        "ListView { width: "
            + QByteArray::number(listArea.width()) + "; height: " + QByteArray::number(listArea.height())
            + "; x: " + QByteArray::number(listArea.x()) + "; clip: true; cacheBuffer: 400; " + reuse
            + "\n"
              "  model: AppEnv.appState.history.model\n"
              "  delegate: "
            + delegate + " }",
        QUrl(QStringLiteral("qrc:/bench/MessageList.qml")));
    auto *listView = qobject_cast<QQuickItem *>(component.create());
    if (!listView) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    view.setContent(QUrl(), &component, listView);
    // In a large window the list scrolls over the chat background, as the app's does.
    QQmlComponent wallComponent(view.engine());
    std::unique_ptr<QQuickItem> wallpaper;
    if (sized) {
        wallComponent.setData("import Zelmor.Widgets\nWallpaper {}", QUrl(QStringLiteral("qrc:/bench/Wall.qml")));
        wallpaper.reset(qobject_cast<QQuickItem *>(wallComponent.create()));
        if (!wallpaper) {
            std::fprintf(stderr, "%s\n", qPrintable(wallComponent.errorString()));
            return 1;
        }
        wallpaper->setParentItem(view.contentItem());
        wallpaper->setPosition(listArea.topLeft());
        wallpaper->setSize(listArea.size());
        wallpaper->setZ(-1);
    }
    view.show();

    QElapsedTimer clock;
    QElapsedTimer frame;
    std::vector<double> frames;
    double firstFrameMs = -1;
    double syncMs = -1;
    double endMs = -1;
    const long startKiB = residentKiB();
    long openedKiB = -1;
    int phase = -1; // -1: warming up, 0: waiting to open, 1: waiting for the first frame, 2: flicking
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        if (phase == -1) {
            phase = 0;
            app.nav()->openChat(warm.id);
            app.history()->setList(warm.id, warmList);
            view.update();
            return;
        }
        if (phase == 0) {
            phase = 1;
            clock.start();
            app.nav()->openChat(chat.id);
            app.history()->setList(chat.id, list);
            syncMs = double(clock.nsecsElapsed()) / 1e6;
            QMetaObject::invokeMethod(listView, "positionViewAtEnd");
            endMs = double(clock.nsecsElapsed()) / 1e6;
            view.update();
            return;
        }
        if (phase == 1) {
            firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
            openedKiB = residentKiB();
            phase = 2;
        } else {
            frames.push_back(double(frame.nsecsElapsed()) / 1e6);
            if (int(frames.size()) >= kFrames) {
                QTimer::singleShot(0, &application, &QCoreApplication::quit);
                return;
            }
        }
        frame.start();
        listView->setProperty("contentY", listView->property("contentY").toDouble() - kStep);
        view.update();
    });
    application.exec();

    std::printf("rows: %d, window %dx%d (the list %.0f px wide), %d flick frames of %.0f px\n", kMessages, size.width(),
        size.height(), listArea.width(), int(frames.size()), kStep);
    std::printf("first frame after opening: %.1f ms (the list shown after %.1f ms, at its end after %.1f ms)\n",
        firstFrameMs, syncMs, endMs);
    std::printf("frame time p50 %.2f ms, p95 %.2f ms, p99 %.2f ms, max %.2f ms\n", percentile(frames, 0.5),
        percentile(frames, 0.95), percentile(frames, 0.99), percentile(frames, 1.0));
    std::printf("rows alive at the end: %d\n",
        int(listView->property("contentItem").value<QQuickItem *>()->childItems().size()));
    if (sized) {
        const benchfig::BareFigures bare = benchfig::bareScroll(size, -kStep, int(frames.size()), listArea);
        benchfig::printBare("the same steps over the list's part, frame interval", bare);
        benchfig::frameGoal("message list scroll frame time p99", percentile(frames, 0.99), size, kOwnSize, bare.p99);
    }
    std::printf("resident memory: %.1f MiB before opening, %.1f MiB at the first frame, %.1f MiB after the flick\n",
        double(startKiB) / 1024.0, double(openedKiB) / 1024.0, double(residentKiB()) / 1024.0);
    return 0;
}
