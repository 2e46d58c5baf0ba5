#pragma once

#include <QString>

namespace state {

// What a chat row shows beyond its record: the typing line, the marks of the last own message and a running
// call. The chat list model reads it per row; whoever changes one of them tells the model which row changed.
class ChatRowContext
{
public:
    virtual ~ChatRowContext() = default;
    virtual QString typingLine(const QString &chatId) const = 0;
    // 0 none, 1 sent, 2 read.
    virtual int deliveryMarks(const QString &chatId) const = 0;
    virtual bool callRunning(const QString &chatId) const = 0;
};

} // namespace state
