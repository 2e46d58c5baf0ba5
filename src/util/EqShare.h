#pragma once

#include <QString>

#include <array>
#include <optional>

namespace util {

// The equaliser's ten band gains, in dB.
using EqGains = std::array<double, 10>;

// A band's gain never leaves ±12 dB.
inline constexpr double kEqMaxGain = 12.0;

// The share link of an equaliser setting: "talvik://eq?on=1&g=3.0,0.0,…" (one decimal per band).
QString eqShareText(bool enabled, const EqGains &gains);

// The ten gains of a share link (clamped, missing bands 0), or none when the text is no such link.
std::optional<EqGains> parseEqShare(const QString &text);

// A band's label under its gain: the frequency below 1000 Hz, else the kilohertz and "К" (1К … 16К).
QString eqBandLabel(int hz);

} // namespace util
