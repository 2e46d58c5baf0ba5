#pragma once

#include "app/windows/WindowControls.h"
#include "state/navigation/ChatWindowPorts.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace app {

class WindowChannel;
class WindowFacility;
class WindowHost;

// The argument text of a pop-out window: {"w":"fullchat","chatId":...,"name":...} with the keys in that order.
QString encodeFullChatArgs(const QString &chatId, const QString &name);
// 900 × 640, centred, at least 420 × 480, frameless, in the taskbar.
WindowOptions fullChatWindowOptions();
// The channel over which a window's owner reaches it ("window_close").
QString windowChannelName(quint64 windowId);

// The main window's side of the pop-out window and of the mini chat window: at most one pop-out; a new one
// closes the previous first. Requests run one after another in call order; each is complete when it
// returns, and a failed one leaves the controller ready for the next.
class FullChatController : public QObject, public state::ChatWindows
{
    Q_OBJECT
public:
    explicit FullChatController(WindowFacility &facility, QObject *parent = nullptr);
    ~FullChatController() override;

    void openFullChat(const QString &chatId, const QString &name) override;
    void closeFullChat() override;
    // The mini chat window is never opened by this side: closing forgets nothing and sends nothing.
    void closeMiniWindow() override { }

    // The open pop-out window's id; 0 when none.
    quint64 windowId() const { return m_windowId; }

private:
    QPointer<WindowFacility> m_facility;
    quint64 m_windowId = 0;
    std::unique_ptr<WindowChannel> m_channel;
};

// The pop-out window's own end of its channel: "window_close" (or the strip's close button) hides, then
// closes the window, once.
class WindowShutdown : public QObject
{
    Q_OBJECT
public:
    WindowShutdown(WindowHost &host, QObject *parent = nullptr);
    ~WindowShutdown() override;
    void shutdownSelf();
    bool done() const { return m_done; }

private:
    QPointer<WindowHost> m_host;
    std::unique_ptr<WindowChannel> m_channel;
    bool m_done = false;
};

} // namespace app
