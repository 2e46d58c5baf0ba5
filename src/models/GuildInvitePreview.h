#pragma once

#include "models/Guild.h"

namespace model {

// What a guild invite leads to.
struct GuildInvitePreview
{
    Guild guild;
    bool alreadyMember = false;

    bool operator==(const GuildInvitePreview &) const = default;
};

} // namespace model
