// The device directory's answer: no crash; an unusable answer gives an error and no device, and a
// device given has its id.
#include "services/e2ee/E2eeDeviceList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const auto devices
        = services::parseE2eeDevices(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), &error);
    if (!error.isEmpty() && !devices.isEmpty())
        __builtin_trap();
    for (const auto &device : devices) {
        if (device.deviceId.isEmpty())
            __builtin_trap();
    }
    return 0;
}
