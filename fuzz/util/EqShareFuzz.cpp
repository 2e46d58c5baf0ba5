// Equaliser-share texts from other users' messages: a text is a share or not, and a share's gains are ten
// finite values within the limit that survive their own share text.
#include "util/EqShare.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<util::EqGains> gains = util::parseEqShare(text);
    if (!gains)
        return 0;
    for (double g : *gains) {
        if (!std::isfinite(g) || std::abs(g) > util::kEqMaxGain)
            __builtin_trap();
    }
    const std::optional<util::EqGains> again = util::parseEqShare(util::eqShareText(true, *gains));
    if (!again)
        __builtin_trap();
    for (size_t i = 0; i < gains->size(); ++i) {
        if (std::abs((*again)[i] - (*gains)[i]) > 0.051)
            __builtin_trap();
    }
    return 0;
}
