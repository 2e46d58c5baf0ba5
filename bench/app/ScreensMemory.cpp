// The resident memory of the signed-in main window after each main screen is opened once, in order: the chat
// list, the 10,000-message group opened and scrolled to its top, the guild, the settings and a call window,
// against the local service under Xvfb with software GL (scripts/bench-screens.sh). One line a step with the
// resident memory, its anonymous part and the QML files the main window's engine loaded for it, so what a
// feature adds shows at the step that first opens it. Anna signs in on the sign-in card, or with --stored-session
// her session is stored first, as a start after an earlier sign-in finds it, and the card is never shown.
#include "app/AppQmlPlugins.h"
#include "app/CallWindows.h"
#include "app/windows/WindowFacility.h"
#include "app/windows/WindowHost.h"
#include "app/windows/WindowRest.h"
#include "state/AppState.h"
#include "state/calls/CallPorts.h"
#include "state/chatlist/ChatListState.h"
#include "state/guilds/GuildState.h"
#include "state/navigation/NavigationState.h"
#include "state/settings/SettingsState.h"
#include "state/stores/HistoryState.h"
#include "state/stores/MessageListModel.h"

#include "SignedInWindow.h"
#include "support/FrameFigures.h"
#include "support/FrameLoop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>

#include <algorithm>
#include <functional>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>

namespace {

const QString kLongChat = QStringLiteral("g6"); // the seeded group of 10,000 messages
const QString kGuild = QStringLiteral("guild_zelmor");

// A line of /proc/self/status in MiB ("VmRSS", "RssAnon").
double statusMiB(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// With --mappings: the resident memory of the process by mapped file (anonymous memory as "[anon]"), largest
// first, to tell a library's pages from the heap's.
void printMappings(int top)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return;
    QHash<QByteArray, double> byName;
    QList<std::pair<double, QByteArray>> anonymous; // each anonymous mapping: a heap arena, the JS heap, a stack
    QByteArray name;
    QByteArray range;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields[0].contains('-') && !fields[0].endsWith(':')) {
            name = fields.size() >= 6 ? fields[5] : QByteArrayLiteral("[anon]");
            range = fields[0];
        } else if (fields.size() >= 2 && fields[0] == "Rss:") {
            byName[name] += fields[1].toDouble() / 1024.0;
            if (name == "[anon]")
                anonymous.append({fields[1].toDouble() / 1024.0, range});
        }
    }
    std::sort(anonymous.begin(), anonymous.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (qsizetype i = 0; i < std::min<qsizetype>(6, anonymous.size()); ++i) {
        const QList<QByteArray> ends = anonymous[i].second.split('-');
        const double size = double(ends.last().toULongLong(nullptr, 16) - ends.first().toULongLong(nullptr, 16));
        std::printf("    %7.1f MiB  of an anonymous mapping of %.1f MiB\n", anonymous[i].first, size / 1048576.0);
    }
    QList<std::pair<double, QByteArray>> sorted;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (qsizetype i = 0; i < std::min<qsizetype>(top, sorted.size()); ++i)
        std::printf("    %7.1f MiB  %s\n", sorted[i].first, sorted[i].second.constData());
}

// Counts the QML documents an engine asks for, each once.
class QmlFiles : public QQmlAbstractUrlInterceptor
{
public:
    QUrl intercept(const QUrl &url, DataType type) override
    {
        if (type == QmlFile)
            m_seen.insert(url);
        return url;
    }
    qsizetype count() const { return m_seen.size(); }
    // The files asked for since the last call, by name.
    QStringList takeNew()
    {
        QStringList names;
        for (const QUrl &url : std::as_const(m_seen))
            if (!m_printed.contains(url))
                names.append(url.fileName());
        m_printed = m_seen;
        names.sort();
        return names;
    }

private:
    QSet<QUrl> m_seen;
    QSet<QUrl> m_printed;
};

// What the windows' rests have done: releases made, and whether one is still due.
struct Rests
{
    int releases = 0;
    bool due = false;
};
Rests rests(app::WindowFacility &facility)
{
    Rests all;
    for (quint64 id : facility.windowIds())
        if (app::WindowHost *host = facility.window(id); host && host->rest()) {
            all.releases += host->rest()->releases();
            all.due = all.due || host->rest()->releaseDue();
        }
    return all;
}

// Idle for `ms` with frames drawn, then until every window has come to rest and handed back its script garbage
// and freed heap pages (app::WindowRest), or 15 s pass (its releases are at least 10 s apart). The figure is what
// the application itself holds at rest: the benchmark trims nothing of its own.
void settle(app::WindowFacility &facility, int ms)
{
    benchfig::spinFor(ms);
    benchfig::waitFor([&] { return !rests(facility).due; }, 15000);
    benchfig::spinFor(200);
}

// With --types: the items in the window's scene by the QML file that declares them, most first, to tell what a
// screen makes (the views' delegates included), and how many of them are hidden.
// Layers and effects drawn offscreen, each with a texture (and a layer with a renderer) of its own, go apart.
void countItems(const QQuickItem *item, bool shown, QHash<QString, std::pair<int, int>> &byFile)
{
    shown = shown && item->isVisible();
    const QString file = qmlContext(item) ? qmlContext(item)->baseUrl().fileName() : QString();
    if (!file.isEmpty()) {
        auto &counts = byFile[file];
        ++counts.first;
        counts.second += shown ? 0 : 1;
    }
    const QObject *layer = item->property("layer").value<QObject *>();
    const QByteArray type = item->metaObject()->className();
    const QString offscreen = layer && layer->property("enabled").toBool() ? QStringLiteral("layer")
        : type.startsWith("QQuickShaderEffectSource")                      ? QStringLiteral("ShaderEffectSource")
        : type.startsWith("QQuickShaderEffect")                            ? QStringLiteral("ShaderEffect")
                                                                           : QString();
    if (!offscreen.isEmpty()) {
        auto &counts = byFile[QStringLiteral("[%1 in %2]").arg(offscreen, file)];
        ++counts.first;
        counts.second += shown ? 0 : 1;
    }
    for (const QQuickItem *child : item->childItems())
        countItems(child, shown, byFile);
}

void printTypes(QQuickView *view, int top)
{
    QHash<QString, std::pair<int, int>> byFile;
    countItems(view->contentItem(), true, byFile);
    QList<std::pair<std::pair<int, int>, QString>> sorted;
    int items = 0;
    int hidden = 0;
    for (auto it = byFile.cbegin(); it != byFile.cend(); ++it) {
        sorted.append({it.value(), it.key()});
        items += it.value().first;
        hidden += it.value().second;
    }
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::printf("    %6d items, %d of them hidden\n", items, hidden);
    for (qsizetype i = 0; i < std::min<qsizetype>(top, sorted.size()); ++i)
        std::printf(
            "    %6d  (%d hidden)  %s\n", sorted[i].first.first, sorted[i].first.second, qPrintable(sorted[i].second));
}

QQuickItem *findNamed(QQuickView *view, const QString &name)
{
    return view->rootObject() ? view->rootObject()->findChild<QQuickItem *>(name) : nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    benchfig::prepareBenchProcess();
    QGuiApplication application(argc, argv);

    QmlFiles files; // outlives the engines
    benchfig::SignedInWindow session;
    if (!session.start())
        return 1;
    app::registerCallWindows(session.facility, [&] { return session.service.channel(); });
    app::MainCallWiring calls(session.facility, calls::CallSounds::Options{});
    QObject::connect(&session.startup, &app::AppStartup::rootInstalled, &calls, [&] {
        if (state::AppState *state = session.startup.appState())
            calls.attach(*state, [&] { return session.connected ? session.connected->auth().token() : QString(); });
    });

    // The main window as the benchmark's session makes it, its engine counting the QML files from the first.
    session.facility.setMainEntry([&](app::WindowHost &window, const QJsonObject &) {
        window.engine()->addUrlInterceptor(&files);
        return session.startup.runMain(window);
    });
    const bool storedSession = application.arguments().contains(QStringLiteral("--stored-session"));
    if (storedSession && !session.storeSession())
        return 1;
    const double atStart = statusMiB("VmRSS");
    app::WindowHost *host = session.openMain(QSize(1180, 760));
    if (!host)
        return 1;
    QQuickView *view = host->view();
    settle(session.facility, 1500);

    const bool mappings = application.arguments().contains(QStringLiteral("--mappings"));
    const bool types = application.arguments().contains(QStringLiteral("--types"));
    const bool listFiles = application.arguments().contains(QStringLiteral("--files"));
    qsizetype filesBefore = 0;
    const auto step = [&](const char *name) {
        settle(session.facility, 1500);
        const qsizetype objects = view->rootObject() ? view->rootObject()->findChildren<QObject *>().size() : 0;
        const Rests now = rests(session.facility);
        const double resident = statusMiB("VmRSS");
        std::printf("%-32s resident %6.1f MiB, anonymous %6.1f MiB, +%lld QML files, %lld objects in the window, "
                    "%d releases at rest%s\n",
            name, resident, statusMiB("RssAnon"), static_cast<long long>(files.count() - filesBefore),
            static_cast<long long>(objects), now.releases, now.due ? ", one still due" : "");
        filesBefore = files.count();
        // ZELMOR_BENCH_SMAPS=<folder> keeps each step's /proc/self/smaps there, to split a mapping's pages
        // into clean and dirty, shared and private.
        if (const QString folder = qEnvironmentVariable("ZELMOR_BENCH_SMAPS"); !folder.isEmpty()) {
            QFile smaps(QStringLiteral("/proc/self/smaps"));
            QFile copy(
                QStringLiteral("%1/%2.smaps").arg(folder, QString::fromUtf8(name).section(QLatin1Char(','), 0, 0)));
            if (smaps.open(QIODevice::ReadOnly) && copy.open(QIODevice::WriteOnly))
                copy.write(smaps.readAll());
        }
        if (mappings) {
            const struct mallinfo2 heap = mallinfo2();
            std::printf("    heap: %.1f MiB in use, %.1f MiB free in the arenas, %.1f MiB mapped apart\n",
                heap.uordblks / 1048576.0, heap.fordblks / 1048576.0, heap.hblkhd / 1048576.0);
            // ZELMOR_BENCH_MAPPINGS=N lists N files, to compare two steps library by library.
            const int listed = qEnvironmentVariableIntValue("ZELMOR_BENCH_MAPPINGS");
            printMappings(listed > 0 ? listed : 14);
        }
        if (types)
            printTypes(view, 100);
        if (listFiles)
            std::printf("    %s\n", qPrintable(files.takeNew().join(QLatin1Char(' '))));
        return resident;
    };
    std::printf("%-32s resident %6.1f MiB\n", "process before the window", atStart);
    if (!storedSession)
        step("sign-in card");
    if (application.arguments().contains(QStringLiteral("--sign-in-card-only"))) // e.g. under a heap profiler
        return 0;
    const bool signedInOnly = application.arguments().contains(QStringLiteral("--signed-in-only"));
    // Ends the process as it stands, the service stopped first: under a heap profiler, what is still allocated
    // then is what the steps hold.
    const auto stopHere = [&] {
        session.service.kill();
        std::_Exit(0);
    };

    state::AppState *appState = nullptr;
    if (!session.signIn([&] {
            appState = session.startup.appState();
            return appState && appState->chatList()->find(kLongChat) != nullptr;
        })) {
        std::printf("FAILED: not signed in, or no %s in the chat list\n", qPrintable(kLongChat));
        return 1;
    }
    state::AppState &app = *appState;
    step("signed in, chat list");
    if (signedInOnly)
        stopHere();

    app.nav()->openChat(kLongChat, false);
    if (!benchfig::waitFor(
            [&] { return app.history()->model()->chatId() == kLongChat && app.history()->model()->count() > 0; },
            15000)) {
        std::printf("FAILED: %s did not open\n", qPrintable(kLongChat));
        return 1;
    }
    QQuickItem *list = findNamed(view, QStringLiteral("messageList"));
    if (list) {
        // Up a screen a frame until the list stands at the chat's first message (or 60 s pass; under a heap
        // profiler, ZELMOR_BENCH_SCROLL_SECONDS gives it longer). The top of what is loaded is not the chat's top
        // while an older page is still on its way: the loop waits for it, or the figure would depend on how fast
        // pages came.
        const qint64 limit = 1000LL * qMax(60, qEnvironmentVariableIntValue("ZELMOR_BENCH_SCROLL_SECONDS"));
        QElapsedTimer clock;
        clock.start();
        const auto atFirstMessage
            = [&] { return list->property("atYBeginning").toBool() && !app.history()->hasMoreHistory(kLongChat); };
        while (!atFirstMessage() && clock.elapsed() < limit) {
            if (!list->property("atYBeginning").toBool())
                list->setProperty("contentY", list->property("contentY").toDouble() - 600);
            benchfig::waitFrames(*view, 1);
        }
        if (!atFirstMessage()) {
            std::printf("FAILED: %s did not scroll to its first message (%d rows, more %d, loading older %d, at top "
                        "%d, contentY %.0f, originY %.0f)\n",
                qPrintable(kLongChat), app.history()->model()->count(), int(app.history()->hasMoreHistory(kLongChat)),
                int(app.history()->activeLoadingOlder()), int(list->property("atYBeginning").toBool()),
                list->property("contentY").toDouble(), list->property("originY").toDouble());
            return 1;
        }
    }
    benchfig::goal("resident with the 10,000-message chat scrolled", step("10,000-message chat, scrolled"), 210, "MiB");
    // With --revisit the whole history is scrolled down and up again twice: what the scroll took is what the
    // rows and the renderer keep, not something that grows with every pass.
    if (list && application.arguments().contains(QStringLiteral("--revisit"))) {
        // To the chat's own edge, not the edge of the rows loaded: the history pages in on the way (or the minute
        // runs out).
        const auto scrollTo = [&](const char *edge, double by, const std::function<bool()> &moreBeyond) {
            QElapsedTimer clock;
            clock.start();
            while ((!list->property(edge).toBool() || moreBeyond()) && clock.elapsed() < 60000) {
                if (!list->property(edge).toBool())
                    list->setProperty("contentY", list->property("contentY").toDouble() + by);
                benchfig::waitFrames(*view, 1);
            }
        };
        for (int round = 0; round < 2; ++round) {
            scrollTo("atYEnd", 600, [&] { return app.history()->hasNewerHistory(kLongChat); });
            step("scrolled down again");
            scrollTo("atYBeginning", -600, [&] { return app.history()->hasMoreHistory(kLongChat); });
            step("scrolled up again");
        }
    }
    if (application.arguments().contains(QStringLiteral("--chat-only")))
        stopHere();

    app.guilds()->openGuildLater(kGuild);
    if (!benchfig::waitFor(
            [&] {
                return findNamed(view, QStringLiteral("channelSidebar")) != nullptr
                    && app.guilds()->activeGuildIdText() == kGuild;
            },
            10000)) {
        std::printf("FAILED: the guild %s did not open\n", qPrintable(kGuild));
        return 1;
    }
    step("guild");

    app.settings()->openSettings();
    if (!benchfig::waitFor([&] { return app.settings()->settingsOpen(); }, 5000)) {
        std::printf("FAILED: the settings did not open\n");
        return 1;
    }
    step("settings");
    app.settings()->closeSettings();

    state::CallWindowRequest request;
    request.chatId = kLongChat;
    request.chatName = QStringLiteral("Группа");
    request.initials = QStringLiteral("Г");
    request.selfId = QStringLiteral("me");
    request.selfName = QStringLiteral("Анна");
    request.group = true;
    request.lobby = true;
    calls.open(request, session.connected->auth().token());
    if (!benchfig::waitFor(
            [&] {
                for (quint64 id : session.facility.windowIds())
                    if (id != 0 && session.facility.window(id) && session.facility.window(id)->view()
                        && session.facility.window(id)->view()->isExposed())
                        return true;
                return false;
            },
            10000)) {
        std::printf("FAILED: no call window\n");
        return 1;
    }
    benchfig::goal("resident with the call lobby", step("call window (lobby)"), 230, "MiB");
    return 0;
}
