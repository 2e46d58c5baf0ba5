// Window arguments, as another process of the app hands them to a new window: any text routes to one kind
// of window, and the kind's own reader takes it; the call window's arguments read back as written.
#include "app/windows/WindowArgs.h"
#include "features/calls/CallMessages.h"
#include "state/media/VideoPipProtocol.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const app::WindowKind kind = app::routeOf(text);
    (void)app::kindName(kind);
    (void)app::needsMediaEngine(kind);
    if (kind == app::WindowKind::Main && app::parseSubWindowArgs(text))
        __builtin_trap();
    // Every reader sees every text: a window of one kind can be handed any other's arguments.
    const calls::CallWinArgs call = calls::CallWinArgs::decode(text);
    const QString written = call.encode();
    if (calls::CallWinArgs::decode(written).encode() != written || app::routeOf(written) != app::WindowKind::CallWindow)
        __builtin_trap();
    const calls::IncomingArgs incoming = calls::IncomingArgs::decode(text);
    (void)incoming.isVideo();
    const state::PipArgs pip = state::PipArgs::fromJsonString(text);
    (void)state::encodePipArgs(pip.src, pip.vw, pip.vh, pip.posMs, pip.playing, pip.rate, pip.volume);
    return 0;
}
