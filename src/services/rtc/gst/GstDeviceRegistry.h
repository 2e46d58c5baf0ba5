#pragma once

#include "services/rtc/RoomClient.h"

#include <memory>

typedef struct _GstDeviceMonitor GstDeviceMonitor;

namespace rtc {

// Microphones, speakers and cameras from GStreamer's device monitor (PulseAudio, PipeWire, V4L2),
// kept current by its bus; screens from the display.
class GstDeviceRegistry final : public DeviceRegistry
{
    Q_OBJECT
public:
    explicit GstDeviceRegistry(QObject *parent = nullptr);
    ~GstDeviceRegistry() override;

    QList<MediaDevice> devices(DeviceKind kind) const override;
    QList<ScreenSource> screenSources() const override;

private:
    void refresh();

    GstDeviceMonitor *m_monitor = nullptr;
    QList<MediaDevice> m_devices;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace rtc
