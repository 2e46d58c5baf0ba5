// A preference set must stay a memory operation: the disk write is coalesced and runs elsewhere.
#include "storage/PrefsStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

namespace {

void BM_PrefsSet(benchmark::State &state)
{
    QTemporaryDir dir;
    storage::PrefsStore store(dir.filePath(QStringLiteral("p.json")));
    for (int i = 0; i < 500; ++i)
        store.setString(QStringLiteral("key.%1").arg(i), QStringLiteral("value %1").arg(i));
    qint64 n = 0;
    for (auto _ : state)
        store.setInt(QStringLiteral("counter"), ++n);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsSet);

void BM_PrefsFlush500Keys(benchmark::State &state)
{
    QTemporaryDir dir;
    storage::PrefsStore store(dir.filePath(QStringLiteral("p.json")));
    for (int i = 0; i < 500; ++i)
        store.setString(QStringLiteral("key.%1").arg(i), QStringLiteral("value %1").arg(i));
    qint64 n = 0;
    for (auto _ : state) {
        store.setInt(QStringLiteral("counter"), ++n);
        benchmark::DoNotOptimize(QCoro::waitFor(store.flush()));
    }
}
BENCHMARK(BM_PrefsFlush500Keys)->Unit(benchmark::kMicrosecond);

// A slider dragged for half a second (a change every 16 ms) and then released: the "writes" counter is
// how many times the file was written for it.
void BM_PrefsSliderDragWrites(benchmark::State &state)
{
    QTemporaryDir dir;
    storage::PrefsStore store(dir.filePath(QStringLiteral("p.json")));
    int writes = 0;
    QObject::connect(&store, &storage::PrefsStore::writeFinished, [&writes] { ++writes; });
    double value = 0;
    for (auto _ : state) {
        writes = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 500) {
            store.setDouble(QStringLiteral("ui.volume"), ++value);
            QEventLoop frame;
            QTimer::singleShot(16, &frame, &QEventLoop::quit);
            frame.exec();
        }
        benchmark::DoNotOptimize(QCoro::waitFor(store.flush()));
        state.counters["writes"] = writes;
    }
}
BENCHMARK(BM_PrefsSliderDragWrites)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
