#pragma once

#include "models/Chat.h"
#include "models/Message.h"
#include "state/stores/HistoryMerge.h"

#include <QString>

namespace state {

// The one-line preview of a message in the chat list and notifications.
QString msgPreview(const model::Message &message);

// A preview as the sender's own line: "Ты: " in front unless it is a call line.
QString ownPreview(const QString &preview);

// The service's preview of a chat stands unless it is empty or a locked placeholder; then the readable last
// loaded message speaks for it ("Ты: " before the user's own).
QString chatPreviewLine(const model::Chat &chat, const MessageList *loaded);
// A preview line as the chat list shows it: kept in the source language (the service's lines and the stored ones
// are Russian, "Ты: " is compared), its fixed parts are shown in the interface language; a typed equaliser link
// reads as the receiver's row reads it.
QString shownPreview(const QString &preview);
// Whether the row's preview line depends on the loaded messages rather than on the service's preview alone.
bool previewFollowsMessages(const QString &servicePreview);

} // namespace state
