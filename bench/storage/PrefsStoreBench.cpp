// A preference set must stay a memory operation: the disk write is coalesced and runs elsewhere.
#include "services/storage/PrefsStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

namespace {

void BM_PrefsSet(benchmark::State &state)
{
    QTemporaryDir dir;
    services::PrefsStore store(dir.filePath(QStringLiteral("p.json")));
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
    services::PrefsStore store(dir.filePath(QStringLiteral("p.json")));
    for (int i = 0; i < 500; ++i)
        store.setString(QStringLiteral("key.%1").arg(i), QStringLiteral("value %1").arg(i));
    qint64 n = 0;
    for (auto _ : state) {
        store.setInt(QStringLiteral("counter"), ++n);
        benchmark::DoNotOptimize(QCoro::waitFor(store.flush()));
    }
}
BENCHMARK(BM_PrefsFlush500Keys)->Unit(benchmark::kMicrosecond);

} // namespace
