/*
 * Carries one reason text from the backend into each room it creates, where a connection attempt
 * returns it as the failure message. Callers thus get usable objects and ordinary failures in
 * place of a null backend.
 */
#include "services/rtc/RoomStub.h"

// Stands in where the WebRTC stack is not there: rooms fail to connect, no devices are listed.
namespace rtc {
namespace {

class UnavailableRoom final : public Room
{
public:
    explicit UnavailableRoom(QString why)
        : m_why(std::move(why))
    { }
    QCoro::Task<Outcome> connect(QString, QString) override
    {
        // With no code passed, the result holds kNoGrpcCode; since the status is Internal,
        // unreached() is true and isClosed() false.
        co_return Outcome::failure(services::Status::Internal, m_why);
    }
    QCoro::Task<void> disconnect() override { co_return; }
    bool connected() const override { return false; }
    QString name() const override { return {}; }
    LocalParticipant *localParticipant() const override { return nullptr; }
    QList<Participant *> remoteParticipants() const override { return {}; }
    QList<Participant *> activeSpeakers() const override { return {}; }
    Outcome setAudioOutput(QString) override { return Outcome::success({}); }

private:
    QString m_why;
};

class EmptyRegistry final : public DeviceRegistry
{
public:
    QList<MediaDevice> devices(DeviceKind) const override { return {}; }
    QList<ScreenSource> screenSources() const override { return {}; }
};

class UnavailableBackend final : public Backend
{
public:
    explicit UnavailableBackend(QString why)
        : m_why(std::move(why))
    { }
    // True here does not mean that media works; the failure shows later, in connect() or as a null
    // preview.
    bool initialize() override { return true; }
    std::unique_ptr<Room> createRoom(const RoomOptions &) override { return std::make_unique<UnavailableRoom>(m_why); }
    DeviceRegistry &deviceRegistry() override { return m_registry; }
    std::unique_ptr<Track> createCameraPreview(const VideoCaptureOptions &) override { return nullptr; }
    // The room is left untouched, and false tells the caller that the message was not delivered.
    bool feedSignalForTest(Room &, const QByteArray &) override { return false; }

private:
    QString m_why;
    EmptyRegistry m_registry;
};

} // namespace

Backend *createUnavailableBackend(const QString &why)
{
    // The caller receives a raw owning pointer; rooms copy the reason, so they do not depend on
    // this object.
    return new UnavailableBackend(why);
}

} // namespace rtc
