#pragma once

#include "features/calls/CallSharing.h"
#include "features/calls/LiveKitRoom.h"
#include "state/GuildVoice.h"
#include "state/OverlayState.h"

#include <QObject>
#include <QPointer>

namespace state {
class AppState;
}

namespace app {

class ConnectedState;

// The window's guild voice: makes the guild state's voice side, whose port it is: the guild service's voice
// calls over the window's session, the room of a joined voice channel as a call room of this window, and the
// screen-share source picker over that room (the share picker among the window's overlays).
class GuildVoiceWiring : public QObject, public state::GuildVoicePort, public state::OverlayOwner
{
    Q_OBJECT
public:
    GuildVoiceWiring(state::AppState &app, ConnectedState &connected);
    ~GuildVoiceWiring() override;

    QString userId() const override;
    QString userName() const override;
    void showToast(const QString &text) override;
    QCoro::Task<std::optional<model::VoiceJoin>> joinVoice(QString guildId, QString channelId) override;
    QCoro::Task<void> leaveVoice(QString guildId, QString channelId) override;
    QCoro::Task<void> updateVoiceState(
        QString guildId, QString channelId, bool deafened, bool muted, bool streaming) override;
    void openSharePicker() override;
    std::unique_ptr<state::VoiceRoom> createRoom(const QString &displayName, const QString &identity,
        const QString &roomName, const model::VoiceJoin &join) override;

    bool overlayOpen(state::Overlay rank) const override;
    void closeOverlay(state::Overlay rank) override;

    // What the shell's share picker shows.
    calls::CallSharing &sharing() { return m_sharing; }

private:
    void sharePickerClosed();

    calls::CallSession m_session;
    calls::CallSharing m_sharing;
    QPointer<state::OverlayState> m_overlays;
    QPointer<state::AppState> m_app;
    QPointer<ConnectedState> m_connected;
    QPointer<state::GuildVoice> m_voice;
};

} // namespace app
