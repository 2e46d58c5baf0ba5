#include "services/playback/MpvVideoOutput.h"

#include <mpv/client.h>

namespace services {

MpvVideoOutput::MpvVideoOutput(std::shared_ptr<MpvCore> core, QObject *parent)
    : QObject(parent)
    , m_core(std::move(core))
{ }

void MpvVideoOutput::setAttached(bool attached)
{
    if (attached == m_attached)
        return;
    m_attached = attached;
    if (attached) {
        mpv_handle *h = m_core->handle();
        int configured = 0;
        mpv_get_property(h, "vo-configured", MPV_FORMAT_FLAG, &configured);
        char *path = mpv_get_property_string(h, "path");
        // Freeing the previous item's render context made mpv drop the video track: select it again.
        if (path && !configured) {
            mpv_set_property_string(h, "vid", "no");
            mpv_set_property_string(h, "vid", "auto");
        }
        mpv_free(path);
    }
    emit attachedChanged();
}

} // namespace services
