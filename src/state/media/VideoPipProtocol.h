#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace state {

// The playback state a picture-in-picture window reports when it leaves.
struct PipSnapshot
{
    std::chrono::milliseconds position{0};
    bool playing = true;
    std::optional<double> rate;
    std::optional<double> volume;
    std::optional<bool> muted;

    // Missing, malformed or non-object text reads as "{}": position 0, playing, nothing else.
    static PipSnapshot fromJsonString(const std::optional<QString> &text);
    bool operator==(const PipSnapshot &) const = default;
};

// The window's argument text: {"w":"pip","src","vw","vh","pos","playing","rate","volume"} in this order.
QString encodePipArgs(
    const QString &src, qint64 width, qint64 height, qint64 positionMs, bool playing, double rate, double volume);

// What a picture-in-picture window starts from, read back from its argument text.
struct PipArgs
{
    QString src;
    qint64 vw = 0;
    qint64 vh = 0;
    qint64 posMs = 0;
    bool playing = true;
    double rate = 1.0;
    double volume = 1.0;
    static PipArgs fromJsonString(const QString &text);
};

// The state payload a window sends with "expand" or "closed"; the level is kept apart from the mute flag.
QString encodePipPayload(qint64 positionMs, bool playing, double rate, double volume, bool muted);

} // namespace state
