// The "/media-sign" answer of the media host: no crash, whatever its entries are.
#include "services/media/MediaAnswers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    (void)services::readSignedPaths(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
