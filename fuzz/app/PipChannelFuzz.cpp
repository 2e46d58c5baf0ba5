// The picture-in-picture window's messages ("expand", "closed") and arguments: any text reads as a state,
// and the state the window writes reads back as written.
#include "state/media/VideoPipProtocol.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const state::PipSnapshot snapshot = state::PipSnapshot::fromJsonString(text);
    (void)state::PipSnapshot::fromJsonString(std::nullopt);
    const double rate = snapshot.rate.value_or(1.0);
    const double volume = snapshot.volume.value_or(1.0);
    if (std::isfinite(rate) && std::isfinite(volume)) {
        const QString payload = state::encodePipPayload(
            qint64(snapshot.position.count()), snapshot.playing, rate, volume, snapshot.muted.value_or(false));
        const state::PipSnapshot again = state::PipSnapshot::fromJsonString(payload);
        if (again.position != snapshot.position || again.playing != snapshot.playing)
            __builtin_trap();
    }
    (void)state::PipArgs::fromJsonString(text);
    return 0;
}
