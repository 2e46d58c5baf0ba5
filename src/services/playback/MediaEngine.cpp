/*
 * Forces the numeric locale to "C" and requires a libmpv client API of at least 2.0, remembering
 * only success in a static flag.
 */
#include "services/playback/MediaEngine.h"

#include <mpv/client.h>

#include <clocale>
#include <cstring>

namespace services {

bool ensureMediaEngine()
{
    static bool ready = false;
    if (ready)
        return true;
    ready = true;
    std::setlocale(LC_NUMERIC, "C");
    const char *numeric = std::setlocale(LC_NUMERIC, nullptr);
    if (mpv_client_api_version() < MPV_MAKE_VERSION(2, 0) || !numeric || std::strcmp(numeric, "C") != 0)
        ready = false;
    return ready;
}

} // namespace services
