// A page of the GIF proxy: no crash, and every item kept has a file address.
#include "services/gifs/KlipyPage.h"
#include "util/JsonText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto json = util::parseJsonText<nlohmann::ordered_json>(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!json)
        return 0;
    for (const model::GifData &gif : services::KlipyPage::fromJson(*json).items) {
        if (gif.url.isEmpty())
            __builtin_trap();
    }
    return 0;
}
