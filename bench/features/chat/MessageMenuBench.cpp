// The message menu on a group chat of 10,000 messages: opens it 50 times on a row of the list (closing it
// between) and prints the time from the opening to its first drawn frame; then toggles the 500 newest messages into the
// selection and deletes them, printing the state's time and the list model's changes (one batch, no reset).
// Run under Xvfb with software GL (scripts/bench-message-menu.sh); the figures are for reading.
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/messages/MessageActions.h"
#include "state/stores/MessageListModel.h"
#include "state/stores/OverlayState.h"
#include "widgets/SceneDefaults.h"
#include "widgets/ViewEnv.h"

#include "support/ConversationScene.h"
#include "support/FrameFigures.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(Zelmor_Features_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ConversationPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_StickersPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ComposerPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

constexpr int kMessages = 10000;
constexpr int kOpens = 50;
constexpr int kSelected = 500;

} // namespace

using benchfig::percentile;

int main(int argc, char *argv[])
{
    widgets::SceneDefaults::apply(); // the renderer and scene settings the app's windows draw with
    QGuiApplication application(argc, argv);
    state::AppState app(state::AppState::Ports{});
    benchfig::openTextChat(app, kMessages);

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    common::AppEnv::of(view.engine())->setAppState(&app);
    widgets::ViewEnv::of(view.engine())->setReduceMotion(true);
    view.resize(1180, 760);
    view.setColor(QColor(0x0B, 0x0B, 0x10));
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nimport Zelmor.Widgets\nimport Zelmor.Features.Common\nimport "
                      "Zelmor.Features.Chat\nimport Zelmor.Features.Conversation\n"
                      "Item { width: 1180; height: 760\n"
                      "  ListView { objectName: 'list'; width: 820; height: 760; x: 340; clip: true; cacheBuffer: 400\n"
                      "    model: AppEnv.appState.history.model\n"
                      "    delegate: MessageRow { width: ListView.view.width } }\n"
                      "  ContextMenuOverlay {} }",
        QUrl(QStringLiteral("qrc:/bench/MessageMenu.qml")));
    auto *root = qobject_cast<QQuickItem *>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    view.setContent(QUrl(), &component, root);
    view.show();
    auto *list = root->findChild<QQuickItem *>(QStringLiteral("list"));
    QMetaObject::invokeMethod(list, "positionViewAtEnd");

    QElapsedTimer clock;
    std::vector<double> opens;
    int phase = 0; // even: open next, odd: the open menu's frame came
    int warm = 3;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        if (warm > 0) {
            --warm;
            view.update();
            return;
        }
        if (phase % 2 == 1) {
            opens.push_back(double(clock.nsecsElapsed()) / 1e6);
            app.overlays()->closeCtx();
            ++phase;
            if (int(opens.size()) >= kOpens) {
                QTimer::singleShot(0, &application, &QCoreApplication::quit);
                return;
            }
            view.update();
            return;
        }
        ++phase;
        const int index = kMessages - 1 - int(opens.size()) % 8;
        clock.start();
        app.overlays()->openMessageCtx(index, 600, 300 + 10 * (int(opens.size()) % 8), index % 3 == 0);
        view.update();
    });
    application.exec();

    // The selection and its delete, as the state does it for the view.
    int removes = 0, resets = 0, inserts = 0;
    state::MessageListModel *model = app.history()->model();
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&] { ++removes; });
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    QElapsedTimer work;
    work.start();
    app.actions()->enterSelect(kMessages - 1);
    for (int i = 1; i < kSelected; ++i)
        app.actions()->toggleSelect(kMessages - 1 - i);
    const double toggleMs = double(work.nsecsElapsed()) / 1e6;
    app.actions()->deleteSelected(false);
    const double totalMs = double(work.nsecsElapsed()) / 1e6;

    std::printf("messages: %d, window 1180x760, %d menu openings\n", kMessages, int(opens.size()));
    std::printf("opening to first frame: p50 %.2f ms, p95 %.2f ms, p99 %.2f ms, max %.2f ms\n", percentile(opens, 0.5),
        percentile(opens, 0.95), percentile(opens, 0.99), percentile(opens, 1.0));
    std::printf("%d selected and deleted: %.2f ms of state work (toggling %.2f ms); rows left %d\n", kSelected, totalMs,
        toggleMs, model->count());
    std::printf("model changes: %d removals, %d inserts, %d resets\n", removes, inserts, resets);
    return 0;
}
