/*
 * Switches the running call to a chosen camera, microphone or output and makes previews for the
 * lobby. Each apply method finds the current room through the session, remembers the device id and
 * then asks the room or its local participant to use it. The remembered ids let flipCamera find
 * its place in the list and let a device menu mark the choice.
 */
#include "features/calls/CameraController.h"

#include "features/calls/LiveKitRoom.h"

#include <QPointer>

namespace calls {

CameraController::CameraController(CallSession &session, rtc::DeviceRegistry &registry, PreviewFactory preview)
    : m_preview(std::move(preview))
    , m_session(session)
    , m_registry(registry)
{
    if (!m_preview) {
        m_preview = [](rtc::VideoCaptureOptions options) -> QCoro::Task<std::unique_ptr<rtc::Track>> {
            co_return rtc::createCameraPreview(options);
        };
    }
}

QCoro::Task<std::unique_ptr<rtc::Track>> CameraController::createPreview()
{
    co_return co_await m_preview(cameraCapture(QString()));
}

QCoro::Task<void> CameraController::disposePreview(std::unique_ptr<rtc::Track> track)
{
    track.reset();
    co_return;
}

rtc::VideoCaptureOptions CameraController::cameraCapture(const QString &deviceId)
{
    // Starts from the room's own camera options, so a preview is captured with the same settings
    // as the call. An empty id names no particular device.
    rtc::VideoCaptureOptions o = LiveKitRoom::roomOptions(false).camera;
    o.deviceId = deviceId;
    return o;
}

namespace {

rtc::LocalParticipant *localOf(CallSession &session)
{
    LiveKitRoom *room = session.current();
    return room && room->room() ? room->room()->localParticipant() : nullptr;
}

} // namespace

QCoro::Task<bool> CameraController::applyCamera(rtc::MediaDevice device)
{
    // Guarded, because the participant may disappear during any of the awaits below.
    QPointer<rtc::LocalParticipant> local = localOf(m_session);
    if (!local)
        co_return false;
    // Recorded before the switch and kept if it fails. The result is true even then; false means
    // there was nobody to switch.
    m_camera = device.id;
    const rtc::VideoCaptureOptions opts = cameraCapture(device.id);
    // Turning the camera on with another device restarts the published track.
    const rtc::Outcome first = co_await local->setCameraEnabled(true, opts);
    if (!first.ok() && local) {
        co_await local->setCameraEnabled(false, opts);
        if (local)
            co_await local->setCameraEnabled(true, opts);
    }
    co_return true;
}

QCoro::Task<bool> CameraController::applyMic(rtc::MediaDevice device)
{
    LiveKitRoom *room = m_session.current();
    QPointer<rtc::LocalParticipant> local = localOf(m_session);
    if (!room || !local)
        co_return false;
    m_mic = device.id;
    // The call's own noise, echo and gain choices stay; only the device changes.
    room->setCaptureDevice(device.id);
    // Read after setCaptureDevice, so that the options carry the new device. The raw room pointer
    // is not used after the first co_await, since the room may be gone by then.
    const rtc::AudioCaptureOptions opts = room->captureOptions();
    // A microphone the user switched off stays off: the device is taken when it is turned on again.
    if (!room->micEnabledOf(local))
        co_return true;
    const rtc::Outcome first = co_await local->setMicrophoneEnabled(true, opts);
    if (!first.ok() && local) {
        co_await local->setMicrophoneEnabled(false, opts);
        if (local)
            co_await local->setMicrophoneEnabled(true, opts);
    }
    co_return true;
}

QCoro::Task<bool> CameraController::applyOutput(rtc::MediaDevice device)
{
    LiveKitRoom *room = m_session.current();
    if (!room)
        co_return false;
    m_output = device.id;
    // Without an inner room the choice is still remembered and true is returned, but nothing is
    // switched.
    if (room->room())
        room->room()->setAudioOutput(device.id);
    co_return true;
}

QCoro::Task<bool> CameraController::flipCamera()
{
    // Desktop cameras have no front/back position to switch: the next camera of the list is taken.
    const QList<rtc::MediaDevice> cams = listCameras();
    if (cams.size() < 2)
        co_return false;
    // A selected camera that has left the list counts as position 0, as if none were selected, so
    // the second camera is taken.
    qsizetype index = 0;
    if (m_camera) {
        for (qsizetype i = 0; i < cams.size(); ++i) {
            if (cams[i].id == *m_camera) {
                index = i;
                break;
            }
        }
    }
    // The remainder wraps round the end: with three cameras and the last one selected, (2 + 1) % 3
    // = 0 gives the first.
    co_return co_await applyCamera(cams[(index + 1) % cams.size()]);
}

} // namespace calls
