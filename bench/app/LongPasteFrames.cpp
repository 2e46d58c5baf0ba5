// Pasting 5 MB of text into the composer and into the bio of the signed-in main window against the local
// service (Xvfb with software GL): the resident memory the paste adds (goal <= +50 MiB), the time from the paste
// key to the first frame that shows it and the longest event-loop stall until the window is quiet again (goal
// <= 100 ms each), then the same for select-all and Backspace. Each field holds no more than the service takes.
#include "app/AppQmlPlugins.h"
#include "state/AppState.h"
#include "state/settings/SettingsState.h"

#include "SignedInWindow.h"
#include "support/FrameFigures.h"
#include "support/FrameLoop.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

const QString kChat = QStringLiteral("dm_u1_u2");

double residentMiB()
{
    malloc_trim(0);
    return double(benchfig::residentKiB()) / 1024.0;
}

QQuickItem *findShown(QQuickItem *root, const QString &name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findShown(child, name))
            return found;
    return nullptr;
}

QQuickItem *waitShown(QQuickView *view, const QString &name)
{
    QQuickItem *item = nullptr;
    benchfig::waitFor([&] { return (item = findShown(view->contentItem(), name)) != nullptr; }, 10000);
    return item;
}

void clickAt(QQuickView *view, QQuickItem *item)
{
    QTest::mouseClick(view, Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, 8)).toPoint());
}

QString pastedMegabytes(int bytes)
{
    const QString line = QStringLiteral("строка *жирная* _курсив_ ~зачёркнуто~ `код` ||спойлер|| **ещё** 0123456789\n");
    QString text;
    while (text.size() * 2 < bytes)
        text += line;
    return text;
}

struct Step
{
    double residentMiB = 0; // added by the step, after the window came to rest
    double firstFrameMs = -1; // from the key to the first frame drawn after it
    double longestStallMs = 0; // the longest time the event loop did not run its 1 ms timer
    int held = 0; // characters the field holds after the step
};

// Runs `act` with the frames and the loop watched until the window is quiet.
Step measure(QQuickView *view, QQuickItem *field, const std::function<void()> &act)
{
    const double before = residentMiB();
    Step step;
    QElapsedTimer clock;
    clock.start();
    bool acted = false;
    const auto frames = QObject::connect(view, &QQuickWindow::frameSwapped, view, [&] {
        if (acted && step.firstFrameMs < 0)
            step.firstFrameMs = double(clock.nsecsElapsed()) / 1e6;
    });
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    qint64 lastTick = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        step.longestStallMs = std::max(step.longestStallMs, double(now - lastTick) / 1e6);
        lastTick = now;
    });
    tick.start(1);
    lastTick = clock.nsecsElapsed();
    act();
    acted = true;
    // The act itself ran on the loop's thread: its time is a stall too.
    step.longestStallMs = std::max(step.longestStallMs, double(clock.nsecsElapsed() - lastTick) / 1e6);
    view->update();
    benchfig::waitFor([&] { return step.firstFrameMs >= 0; }, 15000);
    benchfig::settle(*view, 500, 15000);
    QObject::disconnect(frames);
    tick.stop();
    step.residentMiB = residentMiB() - before;
    step.held = int(field->property("text").toString().size());
    return step;
}

void print(const char *what, const Step &s)
{
    std::printf("%s: holds %d characters; resident %+.1f MiB (goal <= +50), first frame after %.1f ms, longest "
                "stall %.1f ms (goal <= 100)\n",
        what, s.held, s.residentMiB, s.firstFrameMs, s.longestStallMs);
    benchfig::goal(std::string(what) + ": resident", s.residentMiB, 50, "MiB");
    benchfig::goal(std::string(what) + ": first frame", s.firstFrameMs, 100);
    benchfig::goal(std::string(what) + ": longest stall", s.longestStallMs, 100);
}

void pasteInto(QQuickView *view, QQuickItem *field, const char *name)
{
    QGuiApplication::clipboard()->setText(pastedMegabytes(5 * 1024 * 1024));
    benchfig::spinFor(300);
    clickAt(view, field);
    print((std::string(name) + ", 5 MB pasted").c_str(),
        measure(view, field, [&] { QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier); }));
    print((std::string(name) + ", select-all and Backspace").c_str(), measure(view, field, [&] {
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Backspace);
    }));
}

} // namespace

int main(int argc, char *argv[])
{
    benchfig::prepareBenchProcess();
    QGuiApplication application(argc, argv);
    benchfig::SignedInWindow session;
    if (!session.start())
        return 1;
    app::WindowHost *host = session.openMain(QSize(1180, 760));
    if (!host)
        return 1;
    if (!session.signIn()) {
        std::printf("FAILED: not signed in\n");
        return 1;
    }
    QQuickView *view = host->view();
    QQuickItem *row = waitShown(view, QStringLiteral("chatRow_") + kChat);
    if (!row) {
        std::printf("FAILED: no row of %s\n", qPrintable(kChat));
        return 1;
    }
    clickAt(view, row);
    QQuickItem *composer = waitShown(view, QStringLiteral("composerField"));
    if (!composer) {
        std::printf("FAILED: no composer\n");
        return 1;
    }
    benchfig::settle(*view, 500, 10000);
    std::printf("resident at the start %.0f MiB\n", residentMiB());
    pasteInto(view, composer, "composer");

    state::AppState &app = session.app();
    app.settings()->setReduceMotion(true);
    app.settings()->openSettings();
    app.settings()->setSettingsSection(QStringLiteral("account"));
    QQuickItem *bio = waitShown(view, QStringLiteral("accountBio_input"));
    if (!bio) {
        std::printf("FAILED: no bio field\n");
        return 1;
    }
    benchfig::settle(*view, 500, 10000);
    pasteInto(view, bio, "bio");
    std::printf("resident at the end %.0f MiB\n", residentMiB());
    return 0;
}
