#pragma once

#include <QString>

namespace model {

// A user's presence in a voice channel of a guild.
struct VoiceState
{
    QString channelId;
    QString userId;
    bool present = false; // false once the user has left
    bool muted = false;
    bool streaming = false;
    QString name;
    QString avatarUrl;

    bool operator==(const VoiceState &) const = default;
};

} // namespace model
