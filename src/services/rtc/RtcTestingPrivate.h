#pragma once

#include <QString>

#include <cstdint>

namespace rtc {

// Hands decoded remote sound to the test tap, if one is set.
void feedAudioTap(const QString &trackSid, const int16_t *samples, int count);

} // namespace rtc
