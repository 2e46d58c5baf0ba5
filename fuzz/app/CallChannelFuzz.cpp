// The call channel between the main window and the call and incoming-call windows: the first byte picks the
// message, the rest is its text. Nothing crashes, and a report the call window sends reads back as itself.
#include "features/calls/CallMessages.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 5) {
    case 0:
        if (const std::optional<calls::CallSnapshot> state = calls::CallSnapshot::decode(text)) {
            const std::optional<calls::CallSnapshot> again = calls::CallSnapshot::decode(state->encode());
            if (!again || *again != *state)
                __builtin_trap();
        }
        break;
    case 1: {
        const calls::CallEnded ended = calls::CallEnded::decode(text);
        if (ended.sec > 9.0e15 || ended.sec < -9.0e15)
            __builtin_trap();
        break;
    }
    case 2:
        (void)calls::callArgText(text, "chatId");
        (void)calls::callArgText(text, "userId");
        break;
    case 3:
        if (const std::optional<calls::CallMeta> meta = calls::CallMeta::decode(text)) {
            if (meta->avatarUrl && meta->avatarUrl->isEmpty())
                __builtin_trap();
        }
        break;
    default:
        (void)calls::decodeIncomingReply(text);
        (void)calls::parseRemoteCallKind(text, QStringLiteral("c1"));
        (void)calls::incomingInitials(QString(), text);
        break;
    }
    return 0;
}
