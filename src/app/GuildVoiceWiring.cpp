/*
 * Backs the guild voice state with the guild service and real call rooms. The constructor fills a
 * port of hooks and gives it to a GuildVoice: the join hook returns an address and token, and the
 * room hook turns such an answer into a LiveKitRoom wrapped as a VoiceRoom. Rooms are made on the
 * shared m_session, which is also where the share picker's code looks up the current room. The
 * wiring owns the picker's place among the overlays and must give it up before it goes.
 */
#include "app/GuildVoiceWiring.h"

#include "app/session/ConnectedState.h"
#include "features/calls/LiveKitRoom.h"
#include "l10n/L10n.h"
#include "services/ServerSession.h"
#include "state/AppState.h"
#include "state/auth/AuthController.h"
#include "state/guilds/GuildState.h"
#include "state/navigation/NavigationState.h"
#include "state/stores/OverlayState.h"

namespace app {

namespace {

// A joined voice channel's room as the guild voice side uses it.
class GuildCallRoom final : public state::VoiceRoom
{
public:
    // Takes charge of ending the room, which dispose() does. The pointer is guarded: if the room
    // goes earlier, the calls do nothing, videoSource() gives null and link() reports Ended.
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
        // Cut first: should the room signal a change while it is being disposed, the watch would
        // otherwise call the owner back in the middle of the teardown.
        QObject::disconnect(m_linkWatch);
        if (!m_room)
            return;
        m_room->dispose();
        // The room finishes its disconnect on its own; the object goes once the loop is back.
        m_room->deleteLater();
        // Cleared so that a second dispose(), such as the destructor's after an explicit one,
        // stops at the check above.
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

    QObject *videoSource() const override { return m_room.data(); }

    Link link() const override
    {
        if (!m_room)
            return Link::Ended;
        switch (m_room->phase()) {
        case calls::LkPhase::Connecting:
            return Link::Connecting;
        case calls::LkPhase::Connected:
            // Reconnecting is a flag beside the phase, not a phase of its own: Connected with the
            // flag set gives Link::Reconnecting.
            return m_room->reconnecting() ? Link::Reconnecting : Link::Connected;
        // The voice side does not learn why there is no link: closed, failed and not configured
        // all read as Ended.
        case calls::LkPhase::Disconnected:
        case calls::LkPhase::Failed:
        case calls::LkPhase::NotConfigured:
            break;
        }
        return Link::Ended;
    }
    void setOnLinkChanged(std::function<void()> onChange) override
    {
        if (!m_room)
            return;
        // Told only when the link itself moved, not on every change of the room's tracks.
        m_linkWatch = QObject::connect(m_room, &calls::LiveKitRoom::changed, m_room,
            [this, onChange = std::move(onChange), last = link()]() mutable {
                // `last` starts as the link at registration. A track change while Connected
                // compares Connected with Connected and stays silent; a drop into Reconnecting
                // calls back once.
                const Link now = link();
                if (now == last)
                    return;
                // Stored before the callback, so a change signalled from inside onChange is
                // compared with the new link and the same move is not told twice.
                last = now;
                onChange();
            });
    }

private:
    QPointer<calls::LiveKitRoom> m_room;
    QMetaObject::Connection m_linkWatch; // calls back into this object: cut before it goes
};

// Holds the share picker's place among the overlays once the wiring is gone.
class NoPicker final : public state::OverlayOwner
{
public:
    bool overlayOpen(state::Overlay) const override { return false; }
    void closeOverlay(state::Overlay) override { }
};
// Static, so the overlays can go on pointing at it after the wiring is destroyed.
NoPicker kNoPicker;

} // namespace

// m_sharing is built on m_session, so the header must keep m_session declared first: members are
// constructed in declaration order, whatever this list says.
GuildVoiceWiring::GuildVoiceWiring(state::AppState &app, ConnectedState &connected)
    : QObject(&app)
    , m_sharing(m_session, rtc::desktopCapturer(), util::Clock::system())
    , m_overlays(app.overlays())
    , m_app(&app)
    , m_connected(&connected)
{
    state::GuildVoicePort port;
    // The user is looked up at each call, so a sign-in or sign-out needs no new port; signed out
    // gives an empty text.
    port.userId = [this] { return signedIn() ? signedIn()->id : QString(); };
    port.userName = [this] { return signedIn() ? signedIn()->name : QString(); };
    port.showToast = [this](const QString &text) { toast(text); };
    port.joinVoice = [this](QString guildId, QString channelId) { return serviceJoin(guildId, channelId); };
    port.leaveVoice = [this](QString guildId, QString channelId) { return serviceLeave(guildId, channelId); };
    port.updateVoiceState = [this](QString guildId, QString channelId, bool deafened, bool muted, bool streaming) {
        return serviceUpdate(guildId, channelId, deafened, muted, streaming);
    };
    port.openSharePicker = [this] { openPicker(); };
    port.createRoom = [this](const QString &displayName, const QString &identity, const QString &roomName,
                          const model::VoiceJoin &join) { return makeRoom(displayName, identity, roomName, join); };
    m_voice = new state::GuildVoice(std::move(port));
    m_voice->attach(*app.guilds(), *app.nav(), *app.overlays());
    app.overlays()->addOverlay(state::Overlay::SharePicker, this);
    connect(&m_sharing, &calls::CallSharing::sharePickerOpenChanged, this, [this] {
        // The closing is handled before the overlays are told, so their listeners already find the
        // stream marked.
        if (!m_sharing.sharePickerOpen())
            sharePickerClosed();
        if (m_overlays)
            emit m_overlays->overlaysChanged();
    });
}

GuildVoiceWiring::~GuildVoiceWiring()
{
    // The overlays hold a pointer to this object, so another owner takes the place first. Both
    // members are guarded, as the state's own teardown may have removed them already; deleting a
    // null m_voice does nothing.
    if (m_overlays)
        m_overlays->addOverlay(state::Overlay::SharePicker, &kNoPicker);
    delete m_voice; // it calls this port
}

bool GuildVoiceWiring::overlayOpen(state::Overlay rank) const
{
    return rank == state::Overlay::SharePicker && m_sharing.sharePickerOpen();
}

void GuildVoiceWiring::closeOverlay(state::Overlay rank)
{
    if (rank == state::Overlay::SharePicker)
        m_sharing.closeSharePicker();
}

void GuildVoiceWiring::sharePickerClosed()
{
    // Closed with a screen going out into the room: the user now streams there.
    const calls::LiveKitRoom *room = m_session.current();
    // Closing the picker without choosing a source leaves no local screen track, so nothing is
    // marked.
    if (m_voice && m_voice->voiceRoom() && room && room->localScreenTrack())
        m_voice->markVoiceStreaming();
}

// Points at the controller's user rather than a copy made here, so callers take the field they
// need at once and do not keep the pointer.
const model::AuthUser *GuildVoiceWiring::signedIn() const
{
    if (!m_connected || !m_connected->auth().user())
        return nullptr;
    return &*m_connected->auth().user();
}

void GuildVoiceWiring::toast(const QString &text)
{
    if (m_app)
        m_app->showToast(text);
}

// The ids are taken by value so that they live in the coroutine's frame; references to the
// caller's strings could dangle after the co_await.
QCoro::Task<std::optional<model::VoiceJoin>> GuildVoiceWiring::serviceJoin(QString guildId, QString channelId)
{
    if (!m_connected || !m_connected->session())
        co_return std::nullopt;
    const auto join = co_await m_connected->session()->guilds().joinVoice(guildId, channelId);
    // A missing session and a refused join look the same to the caller: both give nullopt, without
    // the reason.
    if (!join.ok())
        co_return std::nullopt;
    co_return *join.value;
}

QCoro::Task<void> GuildVoiceWiring::serviceLeave(QString guildId, QString channelId)
{
    // Without a session there is nobody to tell, so the leave completes quietly.
    if (m_connected && m_connected->session())
        co_await m_connected->session()->guilds().leaveVoice(guildId, channelId);
}

QCoro::Task<void> GuildVoiceWiring::serviceUpdate(
    QString guildId, QString channelId, bool deafened, bool muted, bool streaming)
{
    if (m_connected && m_connected->session())
        co_await m_connected->session()->guilds().updateVoiceState(guildId, channelId, deafened, muted, streaming);
}

void GuildVoiceWiring::openPicker()
{
    const calls::LiveKitRoom *room = m_session.current();
    // A share needs a connected room to go out into, so no room, or one still connecting, gives a
    // toast instead of the picker.
    if (!room || room->phase() != calls::LkPhase::Connected) {
        toast(l10n::tr(QStringLiteral("Дождитесь соединения")));
        return;
    }
    m_sharing.openSharePicker();
}

std::unique_ptr<state::VoiceRoom> GuildVoiceWiring::makeRoom(
    const QString &displayName, const QString &identity, const QString &roomName, const model::VoiceJoin &join)
{
    calls::LiveKitRoom::Options options;
    // Ties the room to the session that openPicker() and sharePickerClosed() ask for the current
    // room.
    options.session = &m_session;
    const calls::LkToken token{join.url, join.token, true};
    // The room asks for its token through a fetcher, but the join answer already brought one. This
    // coroutine finishes without suspending and returns that same token at each call.
    options.tokenFetcher = [token]() -> QCoro::Task<services::Result<calls::LkToken>> {
        co_return services::Result<calls::LkToken>::success(token);
    };
    return std::make_unique<GuildCallRoom>(new calls::LiveKitRoom(displayName, identity, roomName, std::move(options)));
}

} // namespace app
