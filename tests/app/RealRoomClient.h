#pragma once

// Whether this build has the real room client (the stand-in refuses every connect), and pointing the local service
// at a local room service.
#include "services/rtc/RoomClient.h"
#include "services/rtc/RtcTesting.h"
#include "support/LocalRoomService.h"
#include "support/Wait.h"

#include <QFile>

namespace apptest {

// Asked of the build, not of a room: making one would open the media library before the test's window does.
inline bool realRoomClient()
{
    return rtc::realStackAvailable();
}

// Whether a library whose file name contains `name` is mapped into this process.
inline bool libraryMapped(const QString &name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && QString::fromUtf8(maps.readAll()).contains(name);
}

// The local service process reads these when it starts.
inline void pointServiceAtRoom(const testsupport::LocalRoomService &room)
{
    qputenv("TALVIK_ROOM_URL", room.url().toUtf8());
    qputenv("TALVIK_ROOM_API_KEY", room.apiKey().toUtf8());
    qputenv("TALVIK_ROOM_API_SECRET", room.apiSecret().toUtf8());
}

} // namespace apptest
