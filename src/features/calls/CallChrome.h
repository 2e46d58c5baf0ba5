#pragma once

#include "features/calls/CallModerator.h"
#include "features/calls/CallWindowChannel.h"

#include <QString>

#include <functional>

namespace calls {

// What the host of a call screen hands it besides the room: the chat, the user's rights, and where the
// actions that leave the screen go.
struct CallChrome
{
    QString chatId;
    QString chatName;
    QString avatar; // gradient key
    QString initials;
    QString avatarUrl; // empty: none
    bool group = false;
    bool admin = false;
    std::function<void()> onHangUp;
    std::function<void()> onInvite;
    std::function<void(const QString &identity)> onOpenProfile;
    std::function<void(const QString &identity)> onOpenChat;
    std::function<void()> onOpenSettings;
    std::function<void(const CallSnapshot &)> onState;
    std::function<void()> onFlipCamera;
    CallModerator moderate; // none: admin actions only log
    qint64 startSec = 0; // seconds of the call that elapsed before the screen was built
};

} // namespace calls
