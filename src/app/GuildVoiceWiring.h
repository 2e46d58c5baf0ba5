#pragma once

#include "state/GuildVoice.h"

#include <QObject>
#include <QPointer>

namespace state {
class AppState;
}

namespace app {

class ConnectedState;

// The window's guild voice: makes the guild state's voice side, whose port it is: the guild service's voice
// calls over the window's session, and the room of a joined voice channel as a call room of this window.
class GuildVoiceWiring : public QObject, public state::GuildVoicePort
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

private:
    QPointer<state::AppState> m_app;
    QPointer<ConnectedState> m_connected;
    QPointer<state::GuildVoice> m_voice;
};

} // namespace app
