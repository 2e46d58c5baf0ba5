// Stored chats and messages come back from disk, and sticker texts arrive from other users: none of it may
// crash a reader, and whatever a reader accepts must be stable under its own writer. One pass may normalise
// (an empty call mode is left out and reads back as "audio"); from then on nothing may change.
#include "models/Chat.h"
#include "models/CustomSticker.h"
#include "models/Message.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

template <typename T> void checkRoundTrip(const model::Json &json)
{
    QString error;
    const std::optional<T> record = T::fromJson(json, &error);
    if (!record) {
        if (error.isEmpty())
            std::abort(); // a refusal always says why
        return;
    }
    const std::optional<T> again = T::fromJson(model::Json::parse(record->toJson().dump()));
    if (!again)
        std::abort();
    const std::optional<T> third = T::fromJson(model::Json::parse(again->toJson().dump()));
    if (!third || !(*third == *again))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const QString text = QString::fromUtf8(input.data(), qsizetype(input.size()));

    if (const std::optional<model::CustomSticker> sticker = model::CustomSticker::fromWire(text)) {
        if (!(model::CustomSticker::fromWire(sticker->toWire()) == sticker))
            std::abort();
    }
    model::CustomSticker::fromWire(QStringLiteral("cst:") + text);

    const std::optional<model::Json> json = model::parseJson(input);
    if (!json)
        return 0;
    checkRoundTrip<model::Chat>(*json);
    checkRoundTrip<model::Message>(*json);
    return 0;
}
