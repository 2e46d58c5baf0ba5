#pragma once

#include <QString>

namespace model {

// The answer to joining a voice channel.
struct VoiceJoin
{
    QString url; // the media server's room service
    QString token; // room access token
    bool configured = false;

    bool operator==(const VoiceJoin &) const = default;
};

} // namespace model
