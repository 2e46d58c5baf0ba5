#include "app/GuildVoiceWiring.h"

#include "app/session/ConnectedState.h"
#include "features/calls/LiveKitRoom.h"
#include "l10n/L10n.h"
#include "services/ServerSession.h"
#include "state/AppState.h"
#include "state/GuildState.h"
#include "state/NavigationState.h"
#include "state/OverlayState.h"
#include "state/auth/AuthController.h"

namespace app {

namespace {

// A joined voice channel's room as the guild voice side uses it.
class GuildCallRoom final : public state::VoiceRoom
{
public:
    explicit GuildCallRoom(calls::LiveKitRoom *room)
        : m_room(room)
    { }
    ~GuildCallRoom() override { dispose(); }

    QCoro::Task<void> connect() override
    {
        if (m_room)
            co_await m_room->connect();
    }
    void dispose() override
    {
        if (!m_room)
            return;
        m_room->dispose();
        // The room finishes its disconnect on its own; the object goes once the loop is back.
        m_room->deleteLater();
        m_room.clear();
    }
    QCoro::Task<void> setMicrophoneEnabled(bool on) override
    {
        if (m_room)
            co_await m_room->setMicrophoneEnabled(on);
    }
    QCoro::Task<void> setDeafened(bool on) override
    {
        if (m_room)
            co_await m_room->setDeafened(on);
    }
    QCoro::Task<void> setScreenShareEnabled(bool on) override
    {
        if (m_room)
            co_await m_room->setScreenShareEnabled(on);
    }

private:
    QPointer<calls::LiveKitRoom> m_room;
};

} // namespace

GuildVoiceWiring::GuildVoiceWiring(state::AppState &app, ConnectedState &connected)
    : QObject(&app)
    , m_app(&app)
    , m_connected(&connected)
{
    m_voice = new state::GuildVoice(*this);
    m_voice->attach(*app.guilds(), *app.nav(), *app.overlays());
}

GuildVoiceWiring::~GuildVoiceWiring()
{
    delete m_voice; // it calls this port
}

QString GuildVoiceWiring::userId() const
{
    if (!m_connected || !m_connected->auth().user())
        return {};
    return m_connected->auth().user()->id;
}

QString GuildVoiceWiring::userName() const
{
    if (!m_connected || !m_connected->auth().user())
        return {};
    return m_connected->auth().user()->name;
}

void GuildVoiceWiring::showToast(const QString &text)
{
    if (m_app)
        m_app->showToast(text);
}

QCoro::Task<std::optional<model::VoiceJoin>> GuildVoiceWiring::joinVoice(QString guildId, QString channelId)
{
    if (!m_connected || !m_connected->session())
        co_return std::nullopt;
    const auto join = co_await m_connected->session()->guilds().joinVoice(guildId, channelId);
    if (!join.ok())
        co_return std::nullopt;
    co_return *join.value;
}

QCoro::Task<void> GuildVoiceWiring::leaveVoice(QString guildId, QString channelId)
{
    if (m_connected && m_connected->session())
        co_await m_connected->session()->guilds().leaveVoice(guildId, channelId);
}

QCoro::Task<void> GuildVoiceWiring::updateVoiceState(
    QString guildId, QString channelId, bool deafened, bool muted, bool streaming)
{
    if (m_connected && m_connected->session())
        co_await m_connected->session()->guilds().updateVoiceState(guildId, channelId, deafened, muted, streaming);
}

void GuildVoiceWiring::openSharePicker()
{
    // The main window has no screen-share source picker yet: a share cannot start from a guild room.
    showToast(l10n::tr(QStringLiteral("Дождитесь соединения")));
}

std::unique_ptr<state::VoiceRoom> GuildVoiceWiring::createRoom(
    const QString &displayName, const QString &identity, const QString &roomName, const model::VoiceJoin &join)
{
    calls::LiveKitRoom::Options options;
    const calls::LkToken token{join.url, join.token, true};
    options.tokenFetcher = [token]() -> QCoro::Task<services::Result<calls::LkToken>> {
        co_return services::Result<calls::LkToken>::success(token);
    };
    return std::make_unique<GuildCallRoom>(new calls::LiveKitRoom(displayName, identity, roomName, std::move(options)));
}

} // namespace app
