// Downloaded image bytes: decoding (and scaling to a requested size) never crashes, and a picture
// asked to fit a box is no larger than the box's longer side (a turned photo may swap its sides).
#include "services/media/MediaImage.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QSize box(data[0], data[1]); // 0 on a side keeps the aspect ratio
    const QImage image
        = services::decodeMediaImage(QByteArray(reinterpret_cast<const char *>(data) + 2, qsizetype(size - 2)), box);
    if (!image.isNull() && box.width() > 0 && box.height() > 0
        && qMax(image.width(), image.height()) > qMax(box.width(), box.height()))
        __builtin_trap();
    return 0;
}
