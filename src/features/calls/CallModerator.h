#pragma once

#include "services/result/Result.h"

#include <QString>

#include <qcorotask.h>

#include <functional>

namespace calls {

enum class CallAdminAction { Kick, Mute };

// The call service's moderation of one participant of a room, carrying the session token when there is one.
using CallModerator = std::function<QCoro::Task<services::Result<services::Done>>(
    CallAdminAction action, QString room, QString identity, std::function<QString()> sessionToken)>;

} // namespace calls
