#pragma once

// A call room over the scripted room client, connected, with helpers to let people join, speak, turn on
// cameras and share screens; each change is announced like the room client would.
#include "features/calls/LiveKitRoom.h"
#include "support/Wait.h"
#include "support/rtc/FakeRoom.h"

#include <QDateTime>

#include <memory>

struct CallRoom
{
    rtcfake::FakeRoomFactory rooms;
    calls::CallSession session;
    std::unique_ptr<calls::LiveKitRoom> room;
    int joined = 0;
    // False: the microphone waits for someone else in the room, as a one-to-one caller's does.
    bool publishMicImmediately = true;

    CallRoom() { room = makeRoom(); }
    // A new room whose scripted client is prepared by `setUp` (failures, holds) before anything runs.
    void remake(std::function<void(rtcfake::FakeRoom &)> setUp)
    {
        room.reset();
        rooms.setUp = std::move(setUp);
        room = makeRoom();
    }
    std::unique_ptr<calls::LiveKitRoom> makeRoom()
    {
        calls::LiveKitRoom::Options o;
        o.publishMicImmediately = publishMicImmediately;
        o.roomFactory = rooms.factory();
        o.session = &session;
        o.initialize = [] { return true; };
        o.tokenFetcher = []() -> QCoro::Task<services::Result<calls::LkToken>> {
            co_return services::Result<calls::LkToken>::success(
                calls::LkToken{QStringLiteral("wss://rooms"), QStringLiteral("jwt")});
        };
        return std::make_unique<calls::LiveKitRoom>(
            QStringLiteral("Анна"), QStringLiteral("self"), QStringLiteral("talvik-c1"), std::move(o));
    }
    void connect() { wait(room->connect()); }
    rtcfake::FakeRoom &fake() { return *rooms.last; }
    rtcfake::FakeParticipant &local() { return *fake().local(); }
    void notify() { emit fake().changed(); }

    // Joins after everyone before, so the order of joining is the order of the tiles.
    rtcfake::FakeParticipant *join(const QString &identity, const QString &name = {})
    {
        const QDateTime at = QDateTime::fromSecsSinceEpoch(1'700'000'000 + 10 * ++joined, Qt::UTC);
        rtcfake::FakeParticipant *p = fake().addRemote(identity, at);
        if (!name.isNull())
            p->shownName = name;
        notify();
        return p;
    }
    rtcfake::FakePublication *camera(rtcfake::FakeParticipant &p)
    {
        auto *pub = p.addPublication(rtc::TrackKind::Video, rtc::TrackSource::Camera);
        notify();
        return pub;
    }
    rtcfake::FakePublication *share(rtcfake::FakeParticipant &p)
    {
        auto *pub = p.addPublication(rtc::TrackKind::Video, rtc::TrackSource::ScreenShare);
        notify();
        return pub;
    }
    void stop(rtcfake::FakePublication *pub)
    {
        pub->mutedFlag = true;
        notify();
    }
    void speak(rtcfake::FakeParticipant &p, bool on)
    {
        p.speaking = on;
        notify();
    }
};
