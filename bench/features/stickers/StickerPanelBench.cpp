// Opens the sticker panel as the conversation view does (through the application state, over the open chat's
// messages, a while after the window shows, on its emoji page), switches to the sticker page with a pack of 500
// stickers (100 of them Lottie, the rest SVG and PNG), scrolls its grid one step per frame, closes and opens it again.
// Prints the time to each first frame, frame-time percentiles and the resident memory the open panel added. Run under
// Xvfb with software GL (scripts/bench-sticker-panel.sh); the figures are for reading, nothing here asserts them.
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/stickers/StickerState.h"
#include "widgets/SceneDefaults.h"
#include "widgets/ViewEnv.h"

#include "support/ConversationScene.h"
#include "support/FrameFigures.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(Zelmor_Features_StickersPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

constexpr int kStickers = 500;
constexpr int kLottie = 100;
int kFrames = 600;
constexpr double kStep = 12; // px per frame

const char *kLottieJson
    = R"({"v":"5.7.0","fr":30,"ip":0,"op":60,"w":64,"h":64,"layers":[{"ty":4,"ip":0,"op":60,"st":0,)"
      R"("ks":{"o":{"a":0,"k":100},"r":{"a":1,"k":[{"t":0,"s":[0]},{"t":60,"s":[360]}]},"p":{"a":0,"k":[32,32]},)"
      R"("a":{"a":0,"k":[0,0]},"s":{"a":0,"k":[100,100]}},"shapes":[{"ty":"rc","p":{"a":0,"k":[0,0]},)"
      R"("s":{"a":0,"k":[30,30]},"r":{"a":0,"k":4}},{"ty":"fl","c":{"a":0,"k":[0.5,0.3,1,1]},"o":{"a":0,"k":100}}]}]})";

QString pngBase64(int i)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 200, 230));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(out.toBase64());
}

model::CustomSticker sticker(int i, const QString &pack)
{
    model::CustomSticker s;
    s.id = QStringLiteral("bench_%1").arg(i);
    s.pack = pack;
    if (i % 5 == 0 && i / 5 < kLottie) {
        s.format = QStringLiteral("lottie");
        s.data = QString::fromLatin1(kLottieJson);
    } else if (i % 2 == 0) {
        s.format = QStringLiteral("svg");
        s.data = QStringLiteral(R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)svg"
                                R"svg(<circle cx="5" cy="5" r="4" fill="hsl(%1,80%,60%)"/></svg>)svg")
                     .arg((i * 23) % 360);
    } else {
        s.format = QStringLiteral("image");
        s.data = pngBase64(i);
    }
    return s;
}

QQuickItem *named(QQuickItem *root, const char *name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == QLatin1String(name))
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = named(child, name))
            return found;
    return nullptr;
}

// Shown on screen: the item exists and it and all its parents are visible.
bool shown(QQuickItem *root, const char *name)
{
    QQuickItem *item = named(root, name);
    return item && item->isVisible() && item->height() > 0;
}

// Every sticker inside the grid's viewport has its picture (or its fallback) rather than the blank of loading.
bool stickersOnScreenDecoded(QQuickItem *grid)
{
    if (!grid)
        return false;
    const QRectF viewport = grid->mapRectToScene(grid->boundingRect());
    int seen = 0;
    std::vector<QQuickItem *> stack{grid};
    while (!stack.empty()) {
        QQuickItem *item = stack.back();
        stack.pop_back();
        if (item->objectName() == QLatin1String("stickerCellImage")
            && viewport.intersects(item->mapRectToScene(item->boundingRect()))) {
            ++seen;
            if (item->property("shown").toString() == QLatin1String("loading"))
                return false;
        }
        for (QQuickItem *child : item->childItems())
            stack.push_back(child);
    }
    return seen > 0;
}

} // namespace

using benchfig::percentile;
using benchfig::residentKiB;

int main(int argc, char *argv[])
{
    widgets::SceneDefaults::apply(); // the renderer and scene settings the app's windows draw with
    QGuiApplication application(argc, argv);
    if (argc > 1)
        kFrames = std::max(10, atoi(argv[1]));
    state::AppState app(state::AppState::Ports{});
    state::StickerState &stickers = *app.stickers();
    const auto pack = stickers.createStickerPack(QStringLiteral("Бенчмарк"));
    for (int i = 0; i < kStickers; ++i)
        stickers.addCustomSticker(sticker(i, pack.id));
    benchfig::openTextChat(app);

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    common::AppEnv::of(view.engine())->setAppState(&app);
    widgets::ViewEnv::of(view.engine())->setReduceMotion(true);
    view.resize(800, 600);
    view.setColor(QColor(0x0B, 0x0B, 0x10));
    // The slot the conversation view puts beside the composer; the panel opens through the application state.
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Zelmor.Features.Stickers\n"
                      "Item { width: 800; height: 600\n  StickerPanelSlot { x: 400; y: 120 } }",
        QUrl(QStringLiteral("qrc:/bench/StickerPanelHost.qml")));
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    const auto chat = benchfig::conversation(*view.engine(), root);
    chat->setZ(-1);
    view.setContent(QUrl(), &component, root);
    view.show();

    QElapsedTimer clock;
    QElapsedTimer frame;
    QTimer idle;
    std::vector<double> frames;
    double openMs = -1;
    double tabMs = -1;
    double decodedMs = -1;
    double reopenMs = -1;
    long closedKiB = -1;
    long openedKiB = -1;
    long scrolledKiB = -1;
    QQuickItem *grid = nullptr;
    double direction = 1;
    enum class Phase { Shown, Idle, Opening, Switching, Decoding, Scrolling, Closing, Reopening, Done };
    Phase phase = Phase::Shown;
    auto elapsedMs = [&] { return double(clock.nsecsElapsed()) / 1e6; };
    auto open = [&](bool on) { stickers.setStickerPanelOpen(on); };
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        switch (phase) {
        case Phase::Shown:
            // The user opens the panel a while after the conversation shows, once the window has made it
            // ahead at its first rest; the window idles until then. Memory is counted from here, so whatever
            // the slot prepares while idle counts as the panel's.
            phase = Phase::Idle;
            closedKiB = residentKiB();
            clock.start();
            idle.callOnTimeout(&view, [&] {
                QObject *slot = named(root, "stickerPanelSlot");
                const bool made = slot && slot->property("warmed").toBool();
                if ((!made || elapsedMs() < 1500) && elapsedMs() < 10000)
                    return;
                if (!made)
                    std::printf("FAILED: the slot drew no panel ahead\n");
                idle.stop();
                phase = Phase::Opening;
                clock.start();
                open(true);
                view.update();
            });
            idle.start(50);
            return;
        case Phase::Idle:
        case Phase::Done:
            return;
        case Phase::Opening:
            // The panel opens on its emoji page: the first frame that shows it.
            if (!shown(root, "emojiBlocks")) {
                view.update();
                return;
            }
            openMs = elapsedMs();
            phase = Phase::Switching;
            clock.start();
            named(root, "stickerPanel")->property("model").value<QObject *>()->setProperty("tab", "stickers");
            view.update();
            return;
        case Phase::Switching:
            if (!shown(root, "stickerGrid")) {
                view.update();
                return;
            }
            tabMs = elapsedMs();
            grid = named(root, "stickerGrid");
            phase = Phase::Decoding;
            [[fallthrough]];
        case Phase::Decoding:
            if (!stickersOnScreenDecoded(grid) && elapsedMs() < 10000) {
                view.update();
                return;
            }
            decodedMs = elapsedMs();
            openedKiB = residentKiB();
            phase = Phase::Scrolling;
            break;
        case Phase::Scrolling:
            frames.push_back(double(frame.nsecsElapsed()) / 1e6);
            if (int(frames.size()) >= kFrames) {
                scrolledKiB = residentKiB();
                phase = Phase::Closing;
                open(false);
                QTimer::singleShot(500, &view, [&] {
                    phase = Phase::Reopening;
                    clock.start();
                    open(true);
                    view.update();
                });
                return;
            }
            break;
        case Phase::Closing:
            return;
        case Phase::Reopening:
            if (!shown(root, "emojiBlocks")) {
                view.update();
                return;
            }
            reopenMs = elapsedMs();
            phase = Phase::Done;
            QTimer::singleShot(0, &application, &QCoreApplication::quit);
            return;
        }
        frame.start();
        const double maxY = grid->property("contentHeight").toDouble() - grid->height();
        double y = grid->property("contentY").toDouble() + kStep * direction;
        if (y >= maxY || y <= 0)
            direction = -direction;
        grid->setProperty("contentY", std::clamp(y, 0.0, std::max(0.0, maxY)));
        view.update();
    });
    application.exec();

    std::printf(
        "stickers: %d (%d Lottie), %d scroll frames of %.0f px\n", kStickers, kLottie, int(frames.size()), kStep);
    std::printf("first frame of the opened panel (emoji page): %.1f ms\n", openMs);
    std::printf("first frame of the sticker page after its tab: %.1f ms (every sticker on screen drawn: %.1f ms)\n",
        tabMs, decodedMs);
    std::printf("first frame of the panel opened again: %.1f ms\n", reopenMs);
    std::printf("frame time p50 %.2f ms, p95 %.2f ms, p99 %.2f ms, max %.2f ms\n", percentile(frames, 0.5),
        percentile(frames, 0.95), percentile(frames, 0.99), percentile(frames, 1.0));
    std::printf("resident memory: %.1f MiB closed, +%.1f MiB on the sticker page, +%.1f MiB after scrolling\n",
        double(closedKiB) / 1024.0, double(openedKiB - closedKiB) / 1024.0, double(scrolledKiB - closedKiB) / 1024.0);
    return 0;
}
