#pragma once

#include "models/Chat.h"
#include "models/Guild.h"
#include "models/GuildCategory.h"
#include "models/GuildRole.h"
#include "models/VoiceState.h"

#include <QList>

namespace model {

// One guild as loaded in full; lists keep the server's order. Channels are Chat records.
struct GuildSnapshot
{
    Guild guild;
    QList<GuildCategory> categories;
    QList<Chat> channels;
    QList<GuildRole> roles;
    QList<VoiceState> voiceStates;

    bool operator==(const GuildSnapshot &) const = default;
};

} // namespace model
