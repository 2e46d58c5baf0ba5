#pragma once

#include "services/rtc/RoomClient.h"

#include <QByteArray>

#include <memory>

// The media stack behind the room client's functions. GStreamer and everything under it live in a library of
// their own (services_rtc_gst) that the program opens at the first call, preview or device list, not at start;
// it hands over one of these.
namespace rtc {

class Backend
{
public:
    virtual ~Backend() = default;
    virtual bool initialize() = 0;
    virtual std::unique_ptr<Room> createRoom(const RoomOptions &options) = 0;
    virtual DeviceRegistry &deviceRegistry() = 0;
    virtual std::unique_ptr<Track> createCameraPreview(const VideoCaptureOptions &options) = 0;
    virtual bool feedSignalForTest(Room &room, const QByteArray &message) = 0;
};

// The media library's file name, looked for beside the library that holds the room client.
inline constexpr char kBackendLibrary[] = "libservices_rtc_gst.so";
// The one function it exports: `rtc::Backend *talvik_rtc_backend()`, one backend per process.
inline constexpr char kBackendEntry[] = "talvik_rtc_backend";

// Opens the media library and prepares the stack now, on a thread of the pool, so a later first call finds both
// done. Returns at once; later calls do nothing.
void preloadBackend();
// Whether the media library is open in this process.
bool backendLoaded();

} // namespace rtc
