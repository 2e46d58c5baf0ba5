#pragma once

#include "models/Chat.h"

namespace model {

// What an invite link leads to.
struct InvitePreview
{
    Chat chat;
    qint64 memberCount = 0;
    bool alreadyMember = false;

    bool operator==(const InvitePreview &) const = default;
};

} // namespace model
