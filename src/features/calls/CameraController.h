#pragma once

#include "services/rtc/RoomClient.h"

#include <QList>
#include <QString>

#include <qcorotask.h>

#include <optional>

namespace calls {

class CallSession;

// The window's media devices: lists them, keeps the chosen ones for the life of the window and switches the
// running call (the window's `CallSession`) to them. Device failures never reach the user: a switch that fails
// is retried once by turning the source off and on, then given up silently.
class CameraController
{
public:
    CameraController(CallSession &session, rtc::DeviceRegistry &registry);

    QList<rtc::MediaDevice> listCameras() const { return m_registry.devices(rtc::DeviceKind::VideoInput); }
    QList<rtc::MediaDevice> listMics() const { return m_registry.devices(rtc::DeviceKind::AudioInput); }
    QList<rtc::MediaDevice> listOutputs() const { return m_registry.devices(rtc::DeviceKind::AudioOutput); }

    const std::optional<QString> &selectedCameraId() const { return m_camera; }
    const std::optional<QString> &selectedMicId() const { return m_mic; }
    const std::optional<QString> &selectedOutputId() const { return m_output; }

    // False when there is no call room (or, for cameras and microphones, no local participant yet).
    QCoro::Task<bool> applyCamera(rtc::MediaDevice device);
    QCoro::Task<bool> applyMic(rtc::MediaDevice device);
    QCoro::Task<bool> applyOutput(rtc::MediaDevice device);
    // The next camera after the selected one (the second when none is selected); false with fewer than two.
    QCoro::Task<bool> flipCamera();

    static rtc::VideoCaptureOptions cameraCapture(const QString &deviceId);

private:
    CallSession &m_session;
    rtc::DeviceRegistry &m_registry;
    std::optional<QString> m_camera;
    std::optional<QString> m_mic;
    std::optional<QString> m_output;
};

} // namespace calls
