// Tags of a 10 MB MP3: only the tag header is walked, so the time does not grow with the audio behind it.
#include "services/tags/TrackTags.h"

#include <benchmark/benchmark.h>

namespace {

// Packs the low 28 bits of v seven to a byte, highest group first, top bits clear: 300 becomes 00
// 00 02 2C.
QByteArray synchsafe(quint32 v)
{
    return QByteArray(1, char((v >> 21) & 0x7F)) + char((v >> 14) & 0x7F) + char((v >> 7) & 0x7F) + char(v & 0x7F);
}

QByteArray frame(const char *id, const QByteArray &body)
{
    // The size counts the body alone, not the ten header bytes; the two zero bytes are the flags.
    return QByteArray(id, 4) + synchsafe(quint32(body.size())) + QByteArray(2, 0) + body;
}

QByteArray tenMegabyteMp3(int coverBytes)
{
    QByteArray cover = QByteArray::fromHex("FFD8FFE0") + QByteArray(coverBytes, '\x55');
    // The leading 3 marks the text as UTF-8 in ID3v2.4.
    const QByteArray frames = frame("TIT2", QByteArray(1, 3) + QStringLiteral("Песня").toUtf8())
        + frame("TPE1", QByteArray(1, 3) + "Artist")
        + frame("APIC", QByteArray(1, 0) + "image/jpeg" + char(0) + char(3) + char(0) + cover);
    // The explicit 6 keeps the literal's zero bytes, which would otherwise end it.
    QByteArray file = QByteArray("ID3\x04\x00\x00", 6) + synchsafe(quint32(frames.size())) + frames;
    // Pads to exactly 10 MiB, so only the cover's share varies between runs.
    file += QByteArray(10 * 1024 * 1024 - file.size(), '\xFF');
    return file;
}

void BM_TagsOf10MbFile(benchmark::State &state)
{
    const QByteArray file = tenMegabyteMp3(int(state.range(0)));
    for (auto _ : state) {
        services::TrackTags tags = services::extractTrackTags(file);
        benchmark::DoNotOptimize(tags);
    }
}
BENCHMARK(BM_TagsOf10MbFile)->Arg(0)->Arg(64 * 1024)->Arg(512 * 1024)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
