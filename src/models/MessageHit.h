#pragma once

#include "models/Message.h"

#include <QString>

namespace model {

// One message found by the server or the local search.
struct MessageHit
{
    QString chatId;
    Message message;

    bool operator==(const MessageHit &) const = default;
};

} // namespace model
