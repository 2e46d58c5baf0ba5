// Picture metadata stripping on arbitrary bytes: no crash, and the structural passes are stable (a second
// pass over their output changes nothing).
#include "util/ImageMetadata.h"

#include <QImageReader>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QImageReader::setAllocationLimit(16); // MB: the decoder's own guard, kept small under the sanitizers
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (auto pass : {&util::stripPngChunks, &util::stripJpegSegments}) {
        if (const auto once = pass(bytes)) {
            const auto twice = pass(*once);
            if (!twice || *twice != *once)
                __builtin_trap();
        }
    }
    if (size < 512) // decoding through the image library is slow; keep the full path to small inputs
        util::stripImageMetadata(bytes, (size & 1) ? QStringLiteral("png") : QStringLiteral("jpg"));
    return 0;
}
