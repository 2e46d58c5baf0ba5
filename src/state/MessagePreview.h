#pragma once

#include "models/Message.h"

#include <QString>

namespace state {

// The one-line preview of a message in the chat list and notifications.
QString msgPreview(const model::Message &message);

// A preview as the sender's own line: "Ты: " in front unless it is a call line.
QString ownPreview(const QString &preview);

} // namespace state
