#include "services/rtc/GstDeviceRegistry.h"
#include "services/rtc/GstMedia.h"
#include "services/rtc/GstRoom.h"
#include "services/rtc/RoomClient.h"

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

DeviceRegistry &deviceRegistry()
{
    static GstDeviceRegistry *registry = [] {
        gstReady();
        auto *created = new GstDeviceRegistry(QCoreApplication::instance());
        return created;
    }();
    return *registry;
}

} // namespace rtc
