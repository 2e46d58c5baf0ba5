#pragma once

// Whether this build has the real room client (the stand-in refuses every connect with its own text), and
// pointing the local service at a local room service.
#include "services/rtc/RoomClient.h"
#include "support/LocalRoomService.h"
#include "support/Wait.h"

#include <memory>

namespace apptest {

inline bool realRoomClient()
{
    std::unique_ptr<rtc::Room> room = rtc::createRoom(rtc::RoomOptions{});
    const rtc::Outcome outcome = wait(
        room->connect(QStringLiteral("ws://127.0.0.1:9"), QStringLiteral("x")), std::chrono::milliseconds(10000));
    return !outcome.message.contains(QLatin1String("room client unavailable"));
}

// The local service process reads these when it starts.
inline void pointServiceAtRoom(const testsupport::LocalRoomService &room)
{
    qputenv("TALVIK_ROOM_URL", room.url().toUtf8());
    qputenv("TALVIK_ROOM_API_KEY", room.apiKey().toUtf8());
    qputenv("TALVIK_ROOM_API_SECRET", room.apiSecret().toUtf8());
}

} // namespace apptest
