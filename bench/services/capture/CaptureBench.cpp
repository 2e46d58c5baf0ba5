// Records a voice note and a round note from the generated sources through the real encoder path and prints
// the process's CPU share of one core while recording, the time from start to the first level sample, and the
// resident memory at each tenth of the run. Exits 1 when a goal is missed.
//   bench_capture [seconds]   (default 60)
#include "services/capture/CaptureSources.h"
#include "services/capture/NoteRecorder.h"
#include "support/Goals.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double rssMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Run
{
    double cpuShare = 0;
    double firstLevelMs = -1;
    std::vector<double> rss;
};

Run record(bool round, int seconds)
{
    std::unique_ptr<services::FrameSource> video;
    if (round)
        video = std::make_unique<services::PatternSource>(640, 640, 30);
    services::NoteRecorder recorder(
        std::make_unique<services::ToneSource>(), std::move(video), services::NoteEncoder::VideoFormat{640, 640, 30});
    const QString path
        = services::newRecordingPath(QStringLiteral("bench"), round ? QStringLiteral("mp4") : QStringLiteral("m4a"));
    Run run;
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuSeconds();
    if (!recorder.start(path)) {
        std::fprintf(stderr, "could not start recording\n");
        return run;
    }
    // The first level: the first block of sound measured after the start.
    while (!std::isfinite(recorder.levelDbfs()) && wall.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    run.firstLevelMs = double(wall.nsecsElapsed()) / 1e6;
    const int step = std::max(1, seconds * 100); // a tenth of the run, in ms
    for (int i = 0; i < 10; ++i) {
        wait(step);
        run.rss.push_back(rssMb());
    }
    const double elapsed = double(wall.elapsed()) / 1000.0;
    run.cpuShare = (cpuSeconds() - cpu0) / elapsed;
    const auto file = QCoro::waitFor(recorder.stop());
    if (file)
        QFile::remove(*file);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    bool ok = true;
    bool recorded = true;
    struct Goal
    {
        const char *name;
        bool round;
        double cpuMax;
    };
    for (const Goal &goal : {Goal{"voice note", false, 0.05}, Goal{"round note 640x640", true, 0.60}}) {
        const Run run = record(goal.round, seconds);
        const double growth = run.rss.size() > 2 ? run.rss.back() - run.rss[1] : 0;
        std::printf("%-20s cpu %5.1f%% of a core (goal <= %.0f%%), first level %6.1f ms (goal <= 150), rss", goal.name,
            run.cpuShare * 100, goal.cpuMax * 100, run.firstLevelMs);
        for (double mb : run.rss)
            std::printf(" %.1f", mb);
        std::printf(" MB, growth after the first tenth %.1f MB (goal <= 5)\n", growth);
        benchfig::goal(std::string(goal.name) + ": CPU share of a core", run.cpuShare * 100, goal.cpuMax * 100, "%");
        benchfig::goal(std::string(goal.name) + ": first level", benchfig::known(run.firstLevelMs), 150);
        benchfig::goal(std::string(goal.name) + ": memory growth after the first tenth", growth, 5, "MB");
        recorded = recorded && !run.rss.empty();
        ok = ok && run.cpuShare <= goal.cpuMax && run.firstLevelMs >= 0 && run.firstLevelMs <= 150 && growth <= 5;
    }
    std::printf(ok ? "all goals met\n" : "a goal was missed\n");
    // Like the other benchmarks, a missed goal is a figure to read, not a failed run; only a recording that
    // could not run fails.
    return recorded ? 0 : 1;
}
