#pragma once

#include <QString>

namespace state {

// The separate chat windows a main window may own: the pop-out full chat window (at most one) and the
// small mini chat window. The composition root implements it over the window facility.
class ChatWindows
{
public:
    virtual ~ChatWindows() = default;
    // Closes an open pop-out window first, then opens one for this chat.
    virtual void openFullChat(const QString &chatId, const QString &name) = 0;
    virtual void closeFullChat() = 0;
    virtual void closeMiniWindow() = 0;
};

} // namespace state
