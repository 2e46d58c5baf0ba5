/*
 * Builds the room client's objects on GStreamer; the device registry and the camera preview call
 * gstReady() before they create anything.
 */
#include "services/rtc/GstDeviceRegistry.h"
#include "services/rtc/GstMedia.h"
#include "services/rtc/GstRoom.h"
#include "services/rtc/RoomClient.h"
#include "services/rtc/RtcTesting.h"

#include <QCoreApplication>

namespace rtc {

bool initialize()
{
    return gstReady();
}

std::unique_ptr<Room> createRoom(const RoomOptions &options)
{
    return std::make_unique<GstRoom>(options);
}

bool feedSignalForTest(Room &room, const QByteArray &message)
{
    // The cast is unchecked: the room must be a GstRoom, as createRoom here makes, or the
    // behaviour is undefined.
    static_cast<GstRoom &>(room).onSocketMessage(message);
    return true;
}

DeviceRegistry &deviceRegistry()
{
    // Built once, on the first call, and owned by the application object; a failed gstReady()
    // still yields a registry.
    static GstDeviceRegistry *registry = [] {
        gstReady();
        auto *created = new GstDeviceRegistry(QCoreApplication::instance());
        return created;
    }();
    return *registry;
}

std::unique_ptr<Track> createCameraPreview(const VideoCaptureOptions &options)
{
    if (!gstReady())
        return nullptr;
    std::shared_ptr<MediaBranch> branch = startPreviewCapture(options);
    if (!branch)
        return nullptr;
    return std::make_unique<GstTrack>(
        QStringLiteral("preview"), TrackKind::Video, TrackSource::Camera, false, std::move(branch), nullptr);
}

} // namespace rtc
