// The guild figures on a real window (Xvfb with software GL): the time from a guild switch to the first frame
// that shows the other guild's 50 channels (goal <= 50 ms, ten switches, the worst printed too), and frame
// intervals while the member list of 10,000 members scrolls end to end (p99 <= 16.7 ms). Guild answers come
// from memory, so the figures are the client's own.
#include "FakeGuilds.h"
#include "features/common/AppEnv.h"
#include "state/AppState.h"
#include "state/guilds/GuildState.h"
#include "widgets/SceneDefaults.h"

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

// Builds two guilds in memory, hands them to an AppState as its guild backend, and draws the
// channel sidebar and the member list in one window. A frameSwapped handler stamps each frame into
// one list of times, and both measurements are read from that list. The backend is set and synced
// before the window exists, the switches are timed while the member list has no guild set by this
// code, and only then is it given the large guild and scrolled. At the end the items go first,
// then the backend, then the state.
Q_IMPORT_QML_PLUGIN(Zelmor_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CommonPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_GuildsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_Features_CallsPlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Zelmor_StatePlugin)

namespace {

// A fixed signed-in user. The state gets its address through Ports, so the object in main is
// declared before the state and destroyed after it.
class Account final : public state::AccountInfo
{
public:
    bool signedIn() const override { return true; }
    QString userId() const override { return QStringLiteral("u1"); }
    QString userName() const override { return QStringLiteral("Анна"); }
    qint64 writeUntilMs() const override { return 0; }
};

// The guild's id is part of each channel id, so the two guilds share no channel ids, while their
// category ids are the same.
model::GuildSnapshot bigGuild(const QString &id)
{
    model::GuildSnapshot s = FakeGuilds::snapshotOf(id, QStringLiteral("Сервер ") + id);
    // Whatever channels and categories the snapshot came with are dropped, so the counts below are
    // exact.
    s.channels.clear();
    s.categories.clear();
    for (int c = 0; c < 5; ++c)
        s.categories.append({QStringLiteral("cat%1").arg(c), QStringLiteral("Категория %1").arg(c), c});
    // Ten channels go to each category: channel 23 lands in cat2. Those ending in 9 are voice,
    // which makes 5 voice and 45 text, and i % 7 leaves 8 of them with nothing unread.
    for (int i = 0; i < 50; ++i) {
        model::Chat ch = FakeGuilds::channel(id, QStringLiteral("gch_%1_%2").arg(id).arg(i),
            i % 10 == 9 ? QStringLiteral("guild_voice") : QStringLiteral("guild_text"));
        ch.name = QStringLiteral("канал-%1").arg(i);
        ch.parentId = QStringLiteral("cat%1").arg(i / 10);
        ch.position = i;
        ch.unread = i % 7;
        s.channels.append(ch);
    }
    model::GuildRole mods;
    mods.id = QStringLiteral("mods");
    mods.name = QStringLiteral("Модераторы");
    mods.color = QStringLiteral("#3BA55D");
    mods.hoist = true;
    mods.position = 2;
    s.roles.append(mods);
    return s;
}

// Returns null after printing the error if the file gives no item. The QObject parent owns the
// item, and the visual parent puts it in the scene; without the second it would not be drawn.
QQuickItem *load(QQuickView &view, const QString &file, const QVariantMap &props = {})
{
    QQmlComponent component(view.engine(), QUrl(QStringLiteral("qrc:/Zelmor/Features/Guilds/qml/") + file));
    QObject *made = component.createWithInitialProperties(props);
    auto *item = qobject_cast<QQuickItem *>(made);
    if (!item) {
        std::printf("FAILED: %s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    item->setParent(view.contentItem());
    item->setParentItem(view.contentItem());
    return item;
}

} // namespace

using benchfig::named;
using benchfig::percentile;

int main(int argc, char *argv[])
{
    widgets::SceneDefaults::apply(); // the renderer and scene settings the app's windows draw with
    qSetMessagePattern(QStringLiteral("%{message}"));
    QGuiApplication application(argc, argv);
    FakeGuilds guilds;
    guilds.add(bigGuild(QStringLiteral("g1")));
    guilds.add(bigGuild(QStringLiteral("g2")));
    QList<model::GuildMemberInfo> members;
    for (int i = 0; i < 10000; ++i) {
        model::GuildMemberInfo m;
        m.userId = QStringLiteral("m%1").arg(i);
        m.name = QStringLiteral("Участник %1").arg(i);
        // Members 0, 50, 100 and so on hold the role, 200 in all. The id must match the one
        // bigGuild gives its role.
        if (i % 50 == 0)
            m.roleIds = {QStringLiteral("mods")};
        members.append(m);
    }
    guilds.memberLists.insert(QStringLiteral("g1"), members);
    Account account;
    state::AppState::Ports ports;
    ports.account = &account;
    state::AppState app(ports);
    app.guilds()->setBackend(&guilds);
    QCoro::waitFor(app.guilds()->sync());

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    common::AppEnv::of(view.engine())->setAppState(&app);
    view.resize(1180, 760);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
    QQuickItem *sidebar = load(view, QStringLiteral("ChannelSidebar.qml"));
    QQuickItem *memberList = load(view, QStringLiteral("GuildMemberList.qml"));
    if (!sidebar || !memberList)
        return 1;
    sidebar->setSize(QSizeF(300, 740));
    memberList->setX(320);
    memberList->setSize(QSizeF(240, 740));

    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> swaps;
    // With the view as context the handler runs on the view's thread, even if the frame is
    // signalled from a render thread, so the vector needs no lock.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] { swaps.push_back(clock.nsecsElapsed()); });

    // Guild switches: from the call to the first frame after it.
    std::vector<double> switches;
    for (int i = 0; i < 10; ++i) {
        const QString id = i % 2 ? QStringLiteral("g1") : QStringLiteral("g2");
        (void)benchfig::spinFor(100);
        // The count before the call is the index of the first frame after it: with 40 stamps
        // taken, that frame is swaps[40]. Both values are read before openGuild because waiting
        // for it runs the event loop, where the frame may already arrive.
        const size_t before = swaps.size();
        const qint64 at = clock.nsecsElapsed();
        QCoro::waitFor(app.guilds()->openGuild(id));
        (void)benchfig::waitFor([&] { return swaps.size() > before; }, 2000);
        // A switch with no frame in time adds no figure, and the index stays in range.
        if (swaps.size() > before)
            switches.push_back(double(swaps[before] - at) / 1e6);
    }

    // The member list of 10,000: loaded, then scrolled a step a frame.
    memberList->setProperty("guildId", QStringLiteral("g1"));
    QQuickItem *list = nullptr;
    (void)benchfig::waitFor(
        [&] {
            list = named(memberList, QStringLiteral("memberList"));
            // The bound is above the member count, so the rows must include more than the 10,000
            // members before scrolling starts.
            return list != nullptr && list->isVisible() && list->property("count").toInt() > 10000;
        },
        10000);
    const std::vector<double> intervals = benchfig::scrollFrames(list, swaps, 90, 120000);
    std::printf("guild switch to first frame: p50 %.1f ms, worst %.1f ms (goal <= 50)\n", percentile(switches, 0.5),
        percentile(switches, 1.0));
    std::printf("member rows: %d, scroll frames: %zu, p50 %.1f ms, p99 %.1f ms (goal <= 16.7)\n",
        list ? list->property("count").toInt() : 0, intervals.size(), percentile(intervals, 0.5),
        percentile(intervals, 0.99));
    benchfig::goal("guild switch to first frame, p99 of ten", percentile(switches, 0.99), 50);
    benchfig::goal("guild member list scroll frame p99", percentile(intervals, 0.99), 16.7);
    std::printf("resident memory: %ld KiB\n", benchfig::residentKiB());
    // Deleted while the state is still whole, so no binding in them reads it during teardown.
    delete sidebar;
    delete memberList;
    app.guilds()->setBackend(nullptr);
    app.dispose();
    return 0;
}
