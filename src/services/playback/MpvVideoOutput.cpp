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
        // Freeing the previous item's render context made mpv drop the video track: select it again. Asked, not
        // read: the core's playback thread may be busy for long.
        std::weak_ptr<MpvCore> weak = m_core;
        m_core->get("path", MPV_FORMAT_STRING, [weak](const mpv_event &path) {
            const std::shared_ptr<MpvCore> core = weak.lock();
            if (!core || path.error < 0)
                return;
            core->get("vo-configured", MPV_FORMAT_FLAG, [weak](const mpv_event &configured) {
                const std::shared_ptr<MpvCore> core = weak.lock();
                const auto *property = static_cast<const mpv_event_property *>(configured.data);
                if (!core || configured.error < 0 || !property || property->format != MPV_FORMAT_FLAG
                    || *static_cast<int *>(property->data) != 0)
                    return;
                core->setString("vid", QByteArrayLiteral("no"));
                core->setString("vid", QByteArrayLiteral("auto"));
            });
        });
    }
    emit attachedChanged();
}

} // namespace services
