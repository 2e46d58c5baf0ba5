#pragma once

#include "models/Chat.h"

#include <QString>

namespace state {

// What a chat row shows beyond its record: the typing line, the marks of the last own message, a running
// call, the preview line and the draft line. The chat list model reads it per row; whoever changes one of
// them tells the model which row changed.
class ChatRowContext
{
public:
    virtual ~ChatRowContext() = default;
    virtual QString typingLine(const QString &chatId) const = 0;
    // 0 none, 1 sent, 2 read.
    virtual int deliveryMarks(const QString &chatId) const = 0;
    virtual bool callRunning(const QString &chatId) const = 0;
    // The service's preview, or the readable last loaded message in place of a locked one.
    virtual QString previewLine(const model::Chat &chat) const = 0;
    // The chat's draft as the row shows it (trimmed; the composer's text for the open chat).
    virtual QString draftLine(const QString &chatId) const = 0;
};

} // namespace state
