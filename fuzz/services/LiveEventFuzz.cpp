// Any envelope of the live stream maps to one event or to nothing, without a crash. The first byte
// picks the type word, so every kind of event is reached, not only the ones random bytes spell.
#include "services/LiveEventMapping.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static constexpr std::array<const char *, 23> kTypes{"typing", "draft", "comments", "read", "delete", "mod_hide",
        "edit", "react", "poll", "presence", "activity", "pin", "unpin", "moderation", "staff_report", "staff_notice",
        "staff_queue", "guild", "voice", "ring", "message", "", "unknown-kind"};
    if (size == 0)
        return 0;
    wire::Envelope envelope;
    if (!envelope.ParseFromArray(data + 1, int(size - 1)))
        return 0;
    if (data[0] < kTypes.size())
        envelope.set_type(kTypes[data[0]]);
    (void)services::carriesEncryptedText(envelope);
    try {
        (void)services::liveEventFromWire(envelope);
    } catch (const std::exception &) {
        // a record mapper's refusal: the pipeline drops that envelope
    }
    return 0;
}
