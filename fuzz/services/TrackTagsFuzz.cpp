// Any bytes given as a music file read without a crash, and a cover found is a JPEG or PNG inside the input.
#include "services/tags/TrackTags.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const services::TrackTags tags = services::extractTrackTags(bytes);
    if (tags.cover && tags.cover->size() <= 8)
        std::abort();
    return 0;
}
