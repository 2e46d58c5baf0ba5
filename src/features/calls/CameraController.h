#pragma once

#include "services/rtc/RoomClient.h"

#include <QList>
#include <QString>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace calls {

class CallSession;

// Starts and stops the camera preview of the group-call lobby.
class PreviewCamera
{
public:
    virtual ~PreviewCamera() = default;
    // A running local camera track, or none when the camera cannot be opened.
    virtual QCoro::Task<std::unique_ptr<rtc::Track>> createPreview() = 0;
    // Releases a preview (none is allowed); failures are ignored.
    virtual QCoro::Task<void> disposePreview(std::unique_ptr<rtc::Track> track) = 0;
};

// The window's media devices: lists them, keeps the chosen ones for the life of the window and switches the
// running call (the window's `CallSession`) to them. Device failures never reach the user: a switch that fails
// is retried once by turning the source off and on, then given up silently.
class CameraController : public PreviewCamera
{
public:
    using PreviewFactory = std::function<QCoro::Task<std::unique_ptr<rtc::Track>>(rtc::VideoCaptureOptions)>;
    // `preview` starts a camera outside any room (default: the room client's own).
    CameraController(CallSession &session, rtc::DeviceRegistry &registry, PreviewFactory preview = {});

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

    // The default camera capture without a device.
    QCoro::Task<std::unique_ptr<rtc::Track>> createPreview() override;
    QCoro::Task<void> disposePreview(std::unique_ptr<rtc::Track> track) override;

    static rtc::VideoCaptureOptions cameraCapture(const QString &deviceId);

private:
    PreviewFactory m_preview;
    CallSession &m_session;
    rtc::DeviceRegistry &m_registry;
    std::optional<QString> m_camera;
    std::optional<QString> m_mic;
    std::optional<QString> m_output;
};

} // namespace calls
