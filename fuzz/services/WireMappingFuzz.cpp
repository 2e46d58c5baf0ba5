// Whatever the service sends that decodes as a wire message maps to records without a crash, and
// the records it gives survive their own JSON form.
#include "services/mapping/OperationMapping.h"
#include "services/mapping/WireMapping.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The mapper runs only when the whole string parses as Wire; otherwise this type is passed over
// and the next one gets its turn.
template <typename Wire, typename Map> void mapIfDecodes(const std::string &bytes, Map map)
{
    Wire message;
    if (message.ParseFromString(bytes))
        map(message);
}

} // namespace

// Nothing catches exceptions here, so one thrown by a mapper or by fromJson ends the run as a
// finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every type below tries the same bytes. The protobuf encoding does not name its message type,
    // so one input may decode as several of them and exercise several mappers.
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    mapIfDecodes<wire::Message>(bytes, [](const wire::Message &m) {
        const model::Message message = services::messageFromWire(m);
        // The JSON form is only read back, not compared: the check is that fromJson accepts what
        // toJson wrote.
        const auto back = model::Message::fromJson(message.toJson());
        (void)back;
    });
    mapIfDecodes<wire::Chat>(bytes, [](const wire::Chat &c) {
        const model::Chat chat = services::chatFromWire(c);
        const auto back = model::Chat::fromJson(chat.toJson());
        (void)back;
    });
    mapIfDecodes<wire::Envelope>(bytes, [](const wire::Envelope &e) {
        // Poll and voice state are mapped only when present, while activity is mapped even when
        // unset and then arrives as its default message.
        if (e.has_poll())
            (void)services::pollFromWire(e.poll());
        if (e.has_voice_state())
            (void)services::voiceStateFromWire(e.voice_state());
        (void)services::activityFromWire(e.activity());
    });
    mapIfDecodes<wire::GuildResponse>(bytes, [](const wire::GuildResponse &g) { (void)services::snapshotFromWire(g); });
    mapIfDecodes<wire::MessageList>(bytes, [](const wire::MessageList &l) { (void)services::pageFromWire(l); });
    mapIfDecodes<wire::UserResult>(bytes, [](const wire::UserResult &u) { (void)services::userFromWire(u); });
    mapIfDecodes<wire::ChatMember>(bytes, [](const wire::ChatMember &m) { (void)services::memberFromWire(m); });
    mapIfDecodes<wire::LinkPreview>(bytes, [](const wire::LinkPreview &p) { (void)services::linkPreviewFromWire(p); });
    return 0;
}
