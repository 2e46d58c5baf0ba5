// The staff desk's figures on a real window (scripts/bench-desk.sh, Xvfb with software GL): the queue list's
// first frame after an answer of 5,000 open cases arrives, and scrolling through it (frame intervals p50/p99).
// Goals: first frame <= 50 ms after the answer, scrolling p99 <= 16.7 ms.
#include "features/moderation/DeskRowsModel.h"
#include "widgets/SceneDefaults.h"

#include "support/BareScroll.h"
#include "support/FrameFigures.h"
#include "support/FrameLoop.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_ModerationPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

// The desk's screen state as the list reads it: the queue tab of a moderator with every capability.
const char *const kHost = R"(
import QtQuick
import Zelmor.Features.Moderation
Item {
    id: host
    property var rows: null
    QtObject {
        id: desk
        property var chips: ["queue", "appeals", "journal"]
        property string tab: "queue"
        property string selectedCaseId: ""
        property string selectedActId: ""
        property bool busy: false
        function queueBody() { return host.rows && host.rows.count > 0 ? "" : "Очередь пуста" }
        function back(wide) { return true }
    }
    StaffQueueScreen {
        anchors.fill: parent
        session: ({ desk: desk, deskRows: host.rows, deskCase: ({}), deskAct: ({}) })
    }
}
)";

QList<moderation::DeskRowsModel::Row> cases(int n)
{
    static const char *const categories[] = {"spam", "scam", "abuse", "impersonation", "illegal", "other"};
    static const char *const kinds[] = {"message", "user", "chat"};
    QList<moderation::DeskRowsModel::Row> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        moderation::DeskRowsModel::Row row;
        row.id = QStringLiteral("case%1").arg(i);
        row.first = QString::fromLatin1(categories[i % 6]);
        row.second = QString::fromLatin1(kinds[i % 3]);
        row.third = QStringLiteral("Текст жалобы номер %1: купите, пока не поздно, всё со скидкой").arg(i);
        row.count = 1 + i % 4;
        if (i % 5 == 0)
            row.fourth = QStringLiteral("Дело у модератора @dina_mod");
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace

using benchfig::percentile;

int main(int argc, char *argv[])
{
    widgets::SceneDefaults::apply(); // the renderer and scene settings the app's windows draw with
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication application(argc, argv);

    moderation::DeskRowsModel model;
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    view.resize(1180, 760);
    QQmlComponent component(view.engine());
    component.setData(kHost, QUrl(QStringLiteral("qrc:/bench/DeskHost.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto *item = qobject_cast<QQuickItem *>(root.get());
    if (!item) {
        std::printf("FAILED: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    item->setParentItem(view.contentItem());
    item->setSize(QSizeF(view.size()));
    item->setProperty("rows", QVariant::fromValue(static_cast<QObject *>(&model)));
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
    benchfig::spinFor(300);

    // The answer: 5,000 rows replace the empty queue; time to the next frame on screen.
    QElapsedTimer clock;
    std::vector<qint64> swaps;
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swaps.push_back(clock.nsecsElapsed()); });
    auto list = cases(5000);
    clock.start();
    model.setRows(std::move(list));
    (void)benchfig::waitFor([&] { return !swaps.empty(); }, 5000);
    const double firstFrameMs = swaps.empty() ? -1 : double(swaps.front()) / 1e6;

    // Scrolling: the list moves 40 px per frame for 600 frames.
    auto *listView = item->findChild<QQuickItem *>(QStringLiteral("deskList"));
    if (!listView) {
        std::printf("FAILED: no desk list\n");
        return 1;
    }
    swaps.clear();
    clock.restart();
    for (int i = 0; i < 600; ++i) {
        listView->setProperty("contentY", listView->property("contentY").toReal() + 40);
        const size_t before = swaps.size();
        (void)benchfig::waitFor([&] { return swaps.size() > before; }, 1000);
    }
    std::vector<double> intervals;
    for (size_t i = 1; i < swaps.size(); ++i)
        intervals.push_back(double(swaps[i] - swaps[i - 1]) / 1e6);
    const double p50 = percentile(intervals, 0.5);
    const double p99 = percentile(intervals, 0.99);

    std::printf("desk first frame after 5000 cases: %.1f ms\n", firstFrameMs);
    std::printf("desk scrolling: p50 %.1f ms, p99 %.1f ms\n", p50, p99);
    benchfig::goal("desk first frame after 5000 cases", benchfig::known(firstFrameMs), 50);
    benchfig::goal("desk scroll frame p99", p99, 16.7);
    std::printf("resident memory: %ld KiB\n", benchfig::residentKiB());
    benchfig::printBare("600 frames of 40 px", benchfig::bareScroll(QSize(1180, 760), 40, 600));
    return 0;
}
