#pragma once

#include <QtGlobal>

#include <functional>

namespace rtc {

// Keeps the process alive when a window being captured disappears. The capture element reads the window
// through Xlib on its own connection, and Xlib's default answer to an error on a window that is gone is to
// end the process. While a watch is held, BadWindow, BadDrawable and BadMatch on its window are logged once
// and swallowed, as is any error on the connection that met them from then on (the capture stopping), and
// `onLost` runs once, on the thread that met the error, with the watches locked (it must only hand the news
// on). Any other error goes to the handler that was there before. The handler is installed once, on the first
// watch, after the platform connection installed its own.
class X11WindowWatch
{
public:
    X11WindowWatch(quint64 window, std::function<void()> onLost);
    ~X11WindowWatch();
    X11WindowWatch(const X11WindowWatch &) = delete;
    X11WindowWatch &operator=(const X11WindowWatch &) = delete;

    quint64 window() const { return m_window; }
    // Whether the server said the window is gone.
    bool lost() const;
    // Sets what runs once the window is gone; runs it at once when it is gone already.
    void setOnLost(std::function<void()> onLost);

private:
    quint64 m_window;
};

} // namespace rtc
