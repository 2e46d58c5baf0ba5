/*
 * Plugs the GStreamer implementation into the Backend interface and exports it through one C entry
 * point. The camera preview and the device registry call gstReady() themselves, so neither relies
 * on initialize() having run first.
 */
#include "services/rtc/RoomBackend.h"
#include "services/rtc/gst/GstDeviceRegistry.h"
#include "services/rtc/gst/GstMedia.h"
#include "services/rtc/gst/GstRoom.h"

#include <QCoreApplication>

namespace rtc {

class GstBackend final : public Backend
{
public:
    bool initialize() override { return gstReady(); }

    std::unique_ptr<Room> createRoom(const RoomOptions &options) override { return std::make_unique<GstRoom>(options); }

    DeviceRegistry &deviceRegistry() override
    {
        // Built on the first call and owned by the application object, which must exist by then
        // and outlive all use of the reference.
        static GstDeviceRegistry *registry = [] {
            gstReady();
            return new GstDeviceRegistry(QCoreApplication::instance());
        }();
        return *registry;
    }

    std::unique_ptr<Track> createCameraPreview(const VideoCaptureOptions &options) override
    {
        if (!gstReady())
            return nullptr;
        std::shared_ptr<MediaBranch> branch = startPreviewCapture(options);
        if (!branch)
            return nullptr;
        return std::make_unique<GstTrack>(
            QStringLiteral("preview"), TrackKind::Video, TrackSource::Camera, false, std::move(branch), nullptr);
    }

    bool feedSignalForTest(Room &room, const QByteArray &message) override
    {
        // The unchecked cast holds for rooms from createRoom() above, which makes nothing but
        // GstRoom.
        static_cast<GstRoom &>(room).onSocketMessage(message);
        return true;
    }
};

} // namespace rtc

// The unmangled, visible name can be looked up in a loaded library; the returned object is static,
// so callers must not delete it.
extern "C" __attribute__((visibility("default"))) rtc::Backend *talvik_rtc_backend()
{
    static rtc::GstBackend backend;
    return &backend;
}
