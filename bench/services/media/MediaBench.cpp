// A cache hit for a stored media file (goal: at most 50 µs) and decoding a 1600 px JPEG down to an avatar
// variant on a worker thread, as the image provider does.
#include "services/media/MediaCache.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

namespace {

using namespace services;

// Makes a JPEG of w by h pixels in memory at quality 85. The channels repeat at different rates (x
// = 40 gives red 280 & 255 = 24), so the encoder gets detail rather than a flat colour, and the
// same size gives the same picture on each run.
QByteArray photo(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 255, (y * 3) & 255, (x ^ y) & 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

void BM_CacheHit(benchmark::State &state)
{
    QTemporaryDir dir;
    QNetworkAccessManager network;
    HttpsEndpoint endpoint = HttpsEndpoint::service(network, {});
    auto store = std::make_shared<MediaStore>(dir.path() + "/talvik_media");
    MediaCache cache{MediaHost(endpoint), store};
    const QString address = "/media/avatar.jpg?v=2&e=9999999999&s=sig";
    const QByteArray bytes = photo(160, 160);
    // Stored under the name the cache derives from its own key for this address; under another
    // name the lookup below would miss.
    store->writeMedia(MediaCache::fileNameFor(cache.cacheKey(address)), bytes);
    for (auto _ : state) {
        auto result = QCoro::waitFor(cache.bytes(address));
        // Comparing the size as well catches an answer that succeeds with other content.
        if (!result.ok() || result.value->size() != bytes.size())
            state.SkipWithError("not a hit");
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(QStringLiteral("%1 bytes").arg(bytes.size()).toStdString());
}
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMicrosecond);

void BM_DecodeAvatarVariantOnWorker(benchmark::State &state)
{
    const QByteArray bytes = photo(1600, 1200);
    for (auto _ : state) {
        // Capturing bytes by reference is fine because result() blocks until the worker is done.
        // The round therefore includes the hand-over to the thread pool as well as the decoding.
        auto future = QtConcurrent::run([&bytes] { return decodeMediaImage(bytes, QSize(160, 160)); });
        const QImage image = future.result();
        if (image.width() != 160)
            state.SkipWithError("wrong size");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_DecodeAvatarVariantOnWorker)->Unit(benchmark::kMillisecond);

} // namespace
