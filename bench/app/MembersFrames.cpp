// The members page of a 10,000-member group on a real window (scripts/bench-members.sh, Xvfb with software
// GL), against the local service seeding the group on request: the time from the member list's answer to the
// first frame that shows it (goal <= 50 ms), and frame intervals while the list scrolls end to end (p99 <=
// 16.7 ms).
#include "LocalServiceFixture.h"
#include "app/session/AdminSessionBackend.h"
#include "app/session/SessionBackend.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/admin/AdminState.h"
#include "state/stores/ChatStore.h"
#include "widgets/SceneDefaults.h"
#include "widgets/ViewEnv.h"

#include "support/FrameFigures.h"
#include "support/FrameLoop.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <vector>

// Loads the members page over an AppState connected to a signed-in local service, then measures in
// two phases that share one clock and one vector of frame swap times. The group's admin state is
// fetched and the empty page drawn before the clock starts, so the first figure covers only the
// arrival of the member list. A ChatStore signal marks that moment and the first swap at or after
// it ends the span. The scroll phase then works on the list that was just filled. At the end the
// page goes first, then the backend, then the state.
Q_IMPORT_QML_PLUGIN(ZelmorPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_AdminPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

// Reports a signed-in user whose name equals the id, with 0 for writeUntilMs. The state holds a
// pointer to it, so it is declared before the state in main.
class Account final : public state::AccountInfo
{
public:
    QString id;
    bool signedIn() const override { return true; }
    QString userId() const override { return id; }
    QString userName() const override { return id; }
    qint64 writeUntilMs() const override { return 0; }
};

} // namespace

using benchfig::named;
using benchfig::percentile;

int main(int argc, char *argv[])
{
    widgets::SceneDefaults::apply(); // the renderer and scene settings the app's windows draw with
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication application(argc, argv);
    QTemporaryDir data;
    localtest::ServiceProcess service(data.path());
    if (!service.start({QStringLiteral("--seed"), QStringLiteral("--big-group"), QStringLiteral("10000")})) {
        std::printf("FAILED: the local service did not start\n");
        return 1;
    }
    auto anna = localtest::signIn(service, QStringLiteral("anna@zelmor.local"), QStringLiteral("anna-local-1"));
    if (!anna) {
        std::printf("FAILED: no session\n");
        return 1;
    }
    Account account;
    account.id = anna->userId;
    app::SessionBackend backend(*anna->client);
    app::AdminSessionBackend admin(*anna->client, nullptr, nullptr);
    state::AppState::Ports ports;
    ports.backend = &backend;
    ports.account = &account;
    state::AppState app(ports);
    app.admin()->setBackend(&admin);
    const QString chatId = QStringLiteral("g_big");
    model::Chat chat;
    chat.id = chatId;
    chat.name = QStringLiteral("Большая группа");
    chat.kind = QStringLiteral("group");
    chat.group = true;
    // The signed-in user owns the group, so the page is measured as its owner sees it.
    chat.ownerId = anna->userId;
    app.chatList()->setChats({chat});
    // Runs an event loop until the fetch is done. Doing it here keeps its cost out of the measured
    // span.
    QCoro::waitFor(app.admin()->fetchAdminState(chatId));

    QQuickView view;
    QQmlEngine *engine = view.engine();
    engine->addImportPath(QStringLiteral("qrc:/"));
    common::AppEnv::of(engine)->setAppState(&app);
    view.resize(440, 720);
    // The window is exposed before the page is created, so frames can already be drawn when the
    // page is put in.
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Zelmor/Features/Admin/qml/MembersView.qml")));
    // chatId is set as part of creation, so the page's bindings find it from the start. The
    // unique_ptr owns the page; setParentItem below only places it in the scene and does not take
    // it over.
    std::unique_ptr<QObject> root(component.createWithInitialProperties({{QStringLiteral("chatId"), chatId}}));
    auto *item = qobject_cast<QQuickItem *>(root.get());
    // Null both when creation failed and when the root is not an item.
    if (!item) {
        std::printf("FAILED: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    item->setParentItem(view.contentItem());
    item->setSize(QSizeF(view.size()));
    (void)benchfig::spinFor(300);

    // The answer arrives: the list is stored, and the next frame shows it.
    QElapsedTimer clock;
    std::vector<qint64> swaps;
    // Stays connected after the first phase, so the frames of the scroll land in the same vector
    // behind those of the loading.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swaps.push_back(clock.nsecsElapsed()); });
    qint64 answeredAt = -1;
    // Only the first update sets the mark; later ones would move it forward and make the span look
    // shorter.
    QObject::connect(app.chatStore(), &state::ChatStore::peopleUpdated, &view, [&] {
        if (answeredAt < 0)
            answeredAt = clock.nsecsElapsed();
    });
    // Both handlers read this clock, so it has to be started before any event is handled again.
    clock.start();
    // Frames can be drawn while this waits, so the page may show the list before the call returns.
    // The wait after it asks for more than 10,000 members, the seeded number, and for at least one
    // frame; after 10 s the run goes on regardless.
    QCoro::waitFor(app.admin()->fetchMembers(chatId));
    (void)benchfig::waitFor([&] { return item->property("memberCount").toInt() > 10000 && !swaps.empty(); }, 10000);
    qint64 firstShown = -1;
    // Swaps are in time order, so the first match is the earliest. With the answer at 40 ms and
    // swaps at 12, 31 and 58 ms, the frame is the one at 58 and the figure 18 ms. With no such
    // frame it stays -1.
    for (qint64 s : swaps)
        if (s >= answeredAt) {
            firstShown = s;
            break;
        }
    const double firstFrameMs = firstShown < 0 ? -1 : double(firstShown - answeredAt) / 1e6;

    // Scrolling end to end, a step a frame.
    QQuickItem *list = named(item, QStringLiteral("memberList"));
    const std::vector<double> intervals = benchfig::scrollFrames(list, swaps, 90, 1e12);
    std::printf("members: %d\n", item->property("memberCount").toInt());
    std::printf("first frame after the answer: %.1f ms (goal <= 50)\n", firstFrameMs);
    std::printf("scroll frames: %zu, p50 %.1f ms, p99 %.1f ms (goal <= 16.7)\n", intervals.size(),
        percentile(intervals, 0.5), percentile(intervals, 0.99));
    benchfig::goal("members: first frame after the answer", firstFrameMs, 50);
    benchfig::goal("members: scroll frame p99", percentile(intervals, 0.99), 16.7);
    std::printf("resident memory: %ld KiB\n", benchfig::residentKiB());
    // The page is destroyed while the state its bindings read is still whole. The backend is
    // detached next, before dispose, and both happen before the objects on the stack are destroyed
    // in reverse order.
    root.reset();
    app.admin()->setBackend(nullptr);
    app.dispose();
    return 0;
}
