#pragma once

#include "features/calls/CallSharing.h"
#include "features/calls/LiveKitRoom.h"
#include "models/AuthUser.h"
#include "state/guilds/GuildVoice.h"
#include "state/stores/OverlayState.h"

#include <QObject>
#include <QPointer>

namespace state {
class AppState;
}

namespace app {

class ConnectedState;

// The window's guild voice: makes the guild state's voice side and fills its port: the guild service's voice
// calls over the window's session, the room of a joined voice channel as a call room of this window, and the
// screen-share source picker over that room (the share picker among the window's overlays).
class GuildVoiceWiring : public QObject, public state::OverlayOwner
{
    Q_OBJECT
public:
    GuildVoiceWiring(state::AppState &app, ConnectedState &connected);
    ~GuildVoiceWiring() override;

    bool overlayOpen(state::Overlay rank) const override;
    void closeOverlay(state::Overlay rank) override;

    // What the shell's share picker shows.
    calls::CallSharing &sharing() { return m_sharing; }

private:
    void sharePickerClosed();
    // The port's hooks. The coroutines are members, not capturing lambdas: a hook's closure may go while its
    // call is suspended.
    const model::AuthUser *signedIn() const; // none when signed out
    void toast(const QString &text);
    QCoro::Task<std::optional<model::VoiceJoin>> serviceJoin(QString guildId, QString channelId);
    QCoro::Task<void> serviceLeave(QString guildId, QString channelId);
    QCoro::Task<void> serviceUpdate(QString guildId, QString channelId, bool deafened, bool muted, bool streaming);
    void openPicker();
    std::unique_ptr<state::VoiceRoom> makeRoom(
        const QString &displayName, const QString &identity, const QString &roomName, const model::VoiceJoin &join);

    calls::CallSession m_session;
    calls::CallSharing m_sharing;
    QPointer<state::OverlayState> m_overlays;
    QPointer<state::AppState> m_app;
    QPointer<ConnectedState> m_connected;
    QPointer<state::GuildVoice> m_voice;
};

} // namespace app
