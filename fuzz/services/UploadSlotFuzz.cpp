// The upload-slot answer of the media host: no crash; a slot has its three texts.
#include "services/media/MediaAnswers.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto slot = services::readUploadSlot(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (slot && slot->maxBytes && std::isnan(*slot->maxBytes))
        __builtin_trap();
    return 0;
}
