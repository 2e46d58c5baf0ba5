// Any response body, cut into reads at any point, gives the same pieces as read whole, each non-empty and
// trimmed, and never a crash.
#include "services/transcription/SseLineReader.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QStringList read(QByteArrayView body, qsizetype cut)
{
    QStringList pieces;
    services::SseLineReader reader([&](const QString &p) {
        if (p.isEmpty() || p != p.trimmed())
            std::abort();
        pieces << p;
        return true;
    });
    reader.feed(body.first(cut));
    reader.feed(body.sliced(cut));
    reader.finish();
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView body(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype cut = data[0] % qsizetype(size);
    if (read(body, cut) != read(body, 0))
        std::abort();
    return 0;
}
