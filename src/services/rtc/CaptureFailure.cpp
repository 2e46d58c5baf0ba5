/*
 * Turns a capture error into fixed English words by testing the fault class and the lower-cased
 * message together, from refusal through busy to missing; the first match wins.
 */
#include "services/rtc/CaptureFailure.h"

namespace rtc {

QString captureFailureWords(CaptureFault fault, const QString &detail, bool namedDevice)
{
    const QString lower = detail.toLower();
    const auto has = [&lower](const char *words) { return lower.contains(QLatin1String(words)); };
    // Tested first, so a Busy fault whose text contains "permission" still reads as
    // NotAllowedError.
    if (fault == CaptureFault::Denied || has("permission") || has("access denied") || has("not authorized"))
        return QStringLiteral("NotAllowedError: Permission denied");
    if (fault == CaptureFault::Busy || has("busy") || has("being used by another"))
        return QStringLiteral("NotReadableError: TrackStartError: ") + detail;
    // The bare word "device" counts as missing only when a device was named; otherwise "Device
    // error" falls through to the general error.
    if (fault == CaptureFault::NotFound || has("no such") || has("not found") || has("does not exist")
        || has("failed to connect") || has("connection refused") || (namedDevice && has("device")))
        return QStringLiteral("NotFoundError: Requested device not found");
    return QStringLiteral("Error: could not start the source: ") + detail;
}

} // namespace rtc
