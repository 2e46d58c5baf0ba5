/*
 * Checks how a chosen camera, microphone or output reaches the running call, and what happens
 * without a call or with a failing device. The controller is not given a room: it finds one
 * through the CallSession it shares with LiveKitRoom, which enters itself there on construction. A
 * test therefore builds a room on the same session, applies a device, and reads the calls recorded
 * by the fake local participant along with the ids the controller remembers. The fixture keeps
 * rooms, devices and session ahead of the controller because it is built from them.
 */
#include "features/calls/CameraController.h"
#include "features/calls/LiveKitRoom.h"

#include "support/Wait.h"
#include "support/rtc/FakeRoom.h"

#include <gtest/gtest.h>

using calls::CameraController;
using calls::LiveKitRoom;
using calls::LkToken;

namespace {

// The second text is the id in upper case, "cam" giving "CAM", so passing it on where the id
// belongs would be noticed.
rtc::MediaDevice device(const char *id, rtc::DeviceKind kind)
{
    return rtc::MediaDevice{QString::fromLatin1(id), QString::fromLatin1(id).toUpper(), kind, false};
}

struct DeviceFixture : ::testing::Test
{
    rtcfake::FakeRoomFactory rooms;
    rtcfake::FakeDevices devices;
    calls::CallSession session;
    // Built from session and devices, so it has to stay declared below them: members are
    // initialised in the order of declaration.
    CameraController controller{session, devices};
    QHash<QString, bool> prefs;

    std::unique_ptr<LiveKitRoom> connectedRoom()
    {
        LiveKitRoom::Options o;
        o.roomFactory = rooms.factory();
        o.session = &session;
        o.initialize = [] { return true; };
        // A key that was not saved gives nullopt, not false. The room can then tell "switched off"
        // from "never chosen" and use its default for the latter.
        o.readPref = [this](const QString &key) -> std::optional<bool> {
            if (!prefs.contains(key))
                return std::nullopt;
            return prefs.value(key);
        };
        o.tokenFetcher = []() -> QCoro::Task<services::Result<LkToken>> {
            co_return services::Result<LkToken>::success(LkToken{QStringLiteral("wss://r"), QStringLiteral("t")});
        };
        auto room = std::make_unique<LiveKitRoom>(
            QStringLiteral("Anna"), QStringLiteral("u-anna"), QStringLiteral("talvik-c1"), std::move(o));
        // Waits until the room has joined, because the local participant does not exist before
        // that. Joining also publishes the microphone, so tests that count microphone calls clear
        // the list first.
        wait(room->connect());
        return room;
    }
};

// Two stages: no room in the session at all, then a room that is registered but not connected.
TEST_F(DeviceFixture, WithoutACallEveryApplyIsFalseAndChangesNothing)
{
    EXPECT_FALSE(wait(controller.applyCamera(device("cam", rtc::DeviceKind::VideoInput))));
    EXPECT_FALSE(wait(controller.applyMic(device("mic", rtc::DeviceKind::AudioInput))));
    EXPECT_FALSE(wait(controller.applyOutput(device("out", rtc::DeviceKind::AudioOutput))));
    EXPECT_FALSE(controller.selectedCameraId());
    EXPECT_FALSE(controller.selectedMicId());
    EXPECT_FALSE(controller.selectedOutputId());

    // A room that has not joined yet has no local participant: only the output can be chosen.
    LiveKitRoom::Options o;
    o.roomFactory = rooms.factory();
    o.session = &session;
    // Needs no token fetcher, as it is never connected. Being constructed is enough to put it in
    // the session, which is why the output can be applied to it.
    LiveKitRoom room(QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("talvik-c1"), std::move(o));
    EXPECT_FALSE(wait(controller.applyCamera(device("cam", rtc::DeviceKind::VideoInput))));
    EXPECT_TRUE(wait(controller.applyOutput(device("out", rtc::DeviceKind::AudioOutput))));
    EXPECT_EQ(rooms.last->outputs, QStringList{QStringLiteral("out")});
}

TEST_F(DeviceFixture, ApplyingRestartsWithTheDeviceAndRetriesOnceByDisableAndEnable)
{
    auto room = connectedRoom();
    auto &local = *rooms.last->local();
    EXPECT_TRUE(wait(controller.applyCamera(device("cam-b", rtc::DeviceKind::VideoInput))));
    // One switch is one call that already names the device. An off and on around every change
    // would show up as more calls here.
    ASSERT_EQ(local.cameraCalls.size(), 1);
    EXPECT_TRUE(local.cameraCalls[0].on);
    EXPECT_EQ(local.cameraCalls[0].options.deviceId, QStringLiteral("cam-b"));
    EXPECT_EQ(local.cameraCalls[0].options.width, 960);
    EXPECT_EQ(controller.selectedCameraId(), QStringLiteral("cam-b"));

    // A failing switch: off, then on once more; a second failure is given up silently.
    local.cameraCalls.clear();
    // Queues an error for the first attempt and for the one after the restart, giving the sequence
    // on, off, on with no fourth call.
    local.cameraFailures << QStringLiteral("NotReadableError") << QStringLiteral("NotReadableError");
    // Still true although the camera did not start: the result says that there was a call to apply
    // the device to, not that the device works.
    EXPECT_TRUE(wait(controller.applyCamera(device("", rtc::DeviceKind::VideoInput))));
    ASSERT_EQ(local.cameraCalls.size(), 3);
    EXPECT_TRUE(local.cameraCalls[0].on);
    EXPECT_FALSE(local.cameraCalls[1].on);
    EXPECT_TRUE(local.cameraCalls[2].on);
    // An empty id is the system default: no device constraint.
    EXPECT_TRUE(local.cameraCalls[2].options.deviceId.isEmpty());
}

TEST_F(DeviceFixture, ApplyMicKeepsTheCallsStoredChoicesAndAMutedMicStaysOff)
{
    // Stored before the room joins. Echo cancellation gets no entry, so it shows the default, on,
    // next to the two stored values.
    prefs.insert(QStringLiteral("call_noise"), false);
    prefs.insert(QStringLiteral("call_agc"), false);
    auto room = connectedRoom();
    auto &local = *rooms.last->local();
    // Drops the call made while joining, so that exactly one remains for the change of device.
    local.micCalls.clear();
    EXPECT_TRUE(wait(controller.applyMic(device("mic-2", rtc::DeviceKind::AudioInput))));
    ASSERT_EQ(local.micCalls.size(), 1);
    EXPECT_TRUE(local.micCalls[0].on);
    EXPECT_EQ(local.micCalls[0].options.deviceId, QStringLiteral("mic-2"));
    EXPECT_FALSE(local.micCalls[0].options.noiseSuppression);
    EXPECT_TRUE(local.micCalls[0].options.echoCancellation);
    EXPECT_FALSE(local.micCalls[0].options.autoGainControl);

    // With the microphone off the device is only remembered, and used when it is turned on.
    wait(room->setMicrophoneEnabled(false));
    local.micCalls.clear();
    // True without any microphone call: the device is accepted, but restarting the track now would
    // switch a muted microphone on.
    EXPECT_TRUE(wait(controller.applyMic(device("mic-3", rtc::DeviceKind::AudioInput))));
    EXPECT_TRUE(local.micCalls.isEmpty());
    wait(room->setMicrophoneEnabled(true));
    ASSERT_EQ(local.micCalls.size(), 1);
    EXPECT_EQ(local.micCalls[0].options.deviceId, QStringLiteral("mic-3"));
}

TEST_F(DeviceFixture, FlipCameraTakesTheNextCameraInOrder)
{
    auto room = connectedRoom();
    auto &local = *rooms.last->local();
    // The device list is still empty, so there is nothing to flip to.
    EXPECT_FALSE(wait(controller.flipCamera()));

    // The microphone sits between the cameras, so stepping through the unfiltered list would pick
    // "mic" after "A".
    devices.all = {device("A", rtc::DeviceKind::VideoInput), device("mic", rtc::DeviceKind::AudioInput),
        device("B", rtc::DeviceKind::VideoInput), device("C", rtc::DeviceKind::VideoInput)};
    // None selected: the second camera.
    EXPECT_TRUE(wait(controller.flipCamera()));
    EXPECT_EQ(local.cameraCalls.last().options.deviceId, QStringLiteral("B"));
    // B selected: C, then around to A.
    EXPECT_TRUE(wait(controller.flipCamera()));
    EXPECT_EQ(local.cameraCalls.last().options.deviceId, QStringLiteral("C"));
    EXPECT_TRUE(wait(controller.flipCamera()));
    EXPECT_EQ(local.cameraCalls.last().options.deviceId, QStringLiteral("A"));
    EXPECT_EQ(controller.listCameras().size(), 3);
    EXPECT_EQ(controller.listMics().size(), 1);
}

} // namespace
