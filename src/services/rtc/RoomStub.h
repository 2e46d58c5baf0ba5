#pragma once

#include "services/rtc/RoomBackend.h"

#include <QString>

namespace rtc {

// A backend whose rooms fail to connect with `why` and which lists no devices: the build without the WebRTC
// stack, or a media library that could not be opened.
Backend *createUnavailableBackend(const QString &why);

} // namespace rtc
