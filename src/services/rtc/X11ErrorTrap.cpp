#include "services/rtc/X11ErrorTrap.h"

#include <QLoggingCategory>

#include <X11/Xlib.h>

#include <map>
#include <mutex>

Q_LOGGING_CATEGORY(lcX11ErrorTrap, "app.services.rtc.x11")

namespace rtc {
namespace {

struct Watched
{
    quint64 window = 0;
    std::function<void()> onLost;
    bool lost = false;
    const Display *connection = nullptr; // the capture's own connection, known once the window is gone
};

// Held while the handler runs, so a watch that ends waits for a call of its `onLost` on another thread.
std::mutex s_mutex;
std::map<const X11WindowWatch *, Watched> s_watches;
XErrorHandler s_previous = nullptr;

bool windowGone(const XErrorEvent *error)
{
    return error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch;
}

int trapError(Display *display, XErrorEvent *error)
{
    {
        std::lock_guard lock(s_mutex);
        bool swallowed = false;
        for (auto &[watch, watched] : s_watches) {
            if (watched.lost && watched.connection == display) {
                // The capture still stopping on a window that is gone: freeing what it made for the window
                // (its damage object) fails as well.
                swallowed = true;
                continue;
            }
            if (watched.window != quint64(error->resourceid) || !windowGone(error))
                continue;
            swallowed = true;
            if (watched.lost)
                continue;
            watched.lost = true;
            watched.connection = display;
            qCWarning(lcX11ErrorTrap).noquote().nospace()
                << "[ScreenShare] the shared window closed: X error " << int(error->error_code) << " on request "
                << int(error->request_code) << " for window " << watched.window;
            if (watched.onLost)
                watched.onLost();
        }
        if (swallowed)
            return 0;
    }
    return s_previous ? s_previous(display, error) : 0;
}

void installOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { s_previous = XSetErrorHandler(trapError); });
}

} // namespace

X11WindowWatch::X11WindowWatch(quint64 window, std::function<void()> onLost)
    : m_window(window)
{
    installOnce();
    std::lock_guard lock(s_mutex);
    s_watches[this] = Watched{window, std::move(onLost), false, nullptr};
}

X11WindowWatch::~X11WindowWatch()
{
    std::lock_guard lock(s_mutex);
    s_watches.erase(this);
}

bool X11WindowWatch::lost() const
{
    std::lock_guard lock(s_mutex);
    auto it = s_watches.find(this);
    return it != s_watches.end() && it->second.lost;
}

void X11WindowWatch::setOnLost(std::function<void()> onLost)
{
    std::lock_guard lock(s_mutex);
    Watched &watched = s_watches[this];
    watched.onLost = std::move(onLost);
    if (watched.lost && watched.onLost)
        watched.onLost();
}

} // namespace rtc
