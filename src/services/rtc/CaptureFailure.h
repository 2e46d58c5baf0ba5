#pragma once

#include <QString>

namespace rtc {

// What the media stack reported when a capture source would not start.
enum class CaptureFault { Other, NotFound, Busy, Denied };

// The error words the call logic maps to its texts ("NotFoundError: …", "NotReadableError: …",
// "NotAllowedError: …"), from the stack's fault class and its message. A source that cannot be reached at all
// (no sound server, no such device) is missing, not busy; only a device held by another program is busy.
QString captureFailureWords(CaptureFault fault, const QString &detail, bool namedDevice);

} // namespace rtc
