#include "services/rtc/RoomClient.h"
#include "services/rtc/RtcTesting.h"

// Stands in until the WebRTC stack is linked: rooms fail to connect, no devices are listed.
namespace rtc {
namespace {

class UnavailableRoom final : public Room
{
public:
    QCoro::Task<Outcome> connect(QString, QString) override
    {
        co_return Outcome::failure(services::Status::Internal, QStringLiteral("room client unavailable"));
    }
    QCoro::Task<void> disconnect() override { co_return; }
    bool connected() const override { return false; }
    QString name() const override { return {}; }
    LocalParticipant *localParticipant() const override { return nullptr; }
    QList<Participant *> remoteParticipants() const override { return {}; }
    QList<Participant *> activeSpeakers() const override { return {}; }
    Outcome setAudioOutput(QString) override { return Outcome::success({}); }
};

class EmptyRegistry final : public DeviceRegistry
{
public:
    QList<MediaDevice> devices(DeviceKind) const override { return {}; }
    QList<ScreenSource> screenSources() const override { return {}; }
};

} // namespace

bool initialize()
{
    return true;
}

std::unique_ptr<Room> createRoom(const RoomOptions &)
{
    return std::make_unique<UnavailableRoom>();
}

bool feedSignalForTest(Room &, const QByteArray &)
{
    return false;
}

DeviceRegistry &deviceRegistry()
{
    static EmptyRegistry registry;
    return registry;
}

std::unique_ptr<Track> createCameraPreview(const VideoCaptureOptions &)
{
    return nullptr;
}

} // namespace rtc
