#pragma once

// Whether this build has the real room client: the stand-in refuses every connect with its own text.
#include "services/rtc/RoomClient.h"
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

} // namespace apptest
