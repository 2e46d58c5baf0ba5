/*
 * Keeps the user's own voice session in a guild channel and the lists of who is in which voice
 * channel, fed by guild snapshots and live presence events. Nothing is absorbed before attach,
 * which also hangs the object under the guild state, where of finds it. Joining asks the port
 * first, then records guild and channel, then opens a room if voice is configured; leaving clears
 * the local session first and tells the service afterwards. Coroutines that touch members after a
 * wait check a QPointer first, since the object may have been destroyed meanwhile. teardownVoice
 * is the shared way out and emits nothing, so notifying is left to its callers.
 */
#include "state/guilds/GuildVoice.h"

#include "l10n/L10n.h"
#include "state/Detach.h"
#include "state/guilds/GuildState.h"
#include "state/navigation/NavigationState.h"

#include <QVariantMap>

#include <algorithm>

namespace state {

GuildVoice::GuildVoice(GuildVoicePort port, QObject *parent)
    : QObject(parent)
    , m_port(std::move(port))
{ }

namespace {

// Holds the stage's place among the overlays once the voice side is gone.
class NoStage final : public OverlayOwner
{
public:
    bool overlayOpen(Overlay) const override { return false; }
    void closeOverlay(Overlay) override { }
};
// Static storage, so the pointer handed over in the destructor stays valid after the GuildVoice is
// gone.
NoStage kNoStage;

} // namespace

GuildVoice::~GuildVoice()
{
    if (m_overlays)
        m_overlays->addOverlay(Overlay::GuildStage, &kNoStage);
    // Releases the room without a leave request: a coroutine started here would outlive the object
    // and its port.
    teardownVoice();
}

void GuildVoice::attach(GuildState &guilds, NavigationState &nav, OverlayState &overlays)
{
    // The parent link gives the guild state ownership and is what lets of find this object among
    // its direct children.
    setParent(&guilds);
    m_guilds = &guilds;
    m_overlays = &overlays;
    overlays.addOverlay(Overlay::GuildStage, this);
    connect(&guilds, &GuildState::changed, this, &GuildVoice::absorbNewSnapshots);
    // Opening any chat hides the stage; the user stays in the room.
    connect(&nav, &NavigationState::activeChanged, this, [this] {
        // The check spares a changed signal on each navigation while the stage is already closed.
        if (m_stageOpen)
            closeStage();
    });
    // The stage's open state is computed from this object's fields, so a change here has to reach
    // the overlay listeners too.
    connect(this, &GuildVoice::changed, &overlays, &OverlayState::overlaysChanged);
    // Guild snapshots stored before the connection was made sent their signal too early to be
    // heard, so they are taken in now.
    absorbNewSnapshots();
}

GuildVoice *GuildVoice::of(const GuildState *guilds)
{
    return guilds ? guilds->findChild<GuildVoice *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool GuildVoice::overlayOpen(Overlay rank) const
{
    return rank == Overlay::GuildStage && m_channelId.has_value() && m_stageOpen;
}

void GuildVoice::closeOverlay(Overlay rank)
{
    if (rank == Overlay::GuildStage)
        closeStage();
}

void GuildVoice::absorbNewSnapshots()
{
    if (!m_guilds)
        return;
    if (m_channelId && m_guildId) {
        // The channel one is in was deleted, or its guild went: so does the voice session, at once.
        const GuildState::SnapshotPtr joined = m_guilds->snapshot(*m_guildId);
        // A guild without a snapshot does not count as a lost channel; only a snapshot that lacks
        // the channel does.
        const bool channelGone = joined
            && std::none_of(joined->channels.begin(), joined->channels.end(),
                [&](const model::Chat &c) { return c.id == *m_channelId; });
        if (!m_guilds->guildById(*m_guildId) || channelGone)
            detach(leaveVoice(), QStringLiteral("GuildVoice")); // its session ends before this returns
    }
    // Each stored snapshot once: a later event may have removed a state the snapshot still lists.
    bool any = false;
    for (const model::Guild &g : m_guilds->guilds()) {
        const GuildState::SnapshotPtr snap = m_guilds->snapshot(g.id);
        if (!snap || m_absorbed.value(g.id) == snap.get())
            continue;
        m_absorbed.insert(g.id, snap.get());
        absorbVoiceStates(snap->voiceStates);
        // Snapshots without voice states add nothing to the lists, so they cause no signal.
        any = any || !snap->voiceStates.isEmpty();
    }
    if (any)
        emit changed();
}

// Null means no state has been recorded for the channel yet. The pointer leads into m_voiceStates
// itself, so writing through it changes the stored list.
GuildVoice::ChannelStates *GuildVoice::channel(const QString &channelId)
{
    for (auto &[id, states] : m_voiceStates) {
        if (id == channelId)
            return &states;
    }
    return nullptr;
}

QCoro::Task<void> GuildVoice::joinVoice(QString guildId, QString channelId)
{
    // Joining the channel one is already in only brings the stage back; the running room and the
    // mute flags stay as they are.
    if (m_channelId && *m_channelId == channelId) {
        m_stageOpen = true;
        emit changed();
        co_return;
    }
    QPointer<GuildVoice> self(this);
    if (m_channelId) {
        // The internal variant emits nothing, so views do not see a moment outside any channel
        // when switching goes quickly to the new one.
        co_await leaveVoiceInternal();
        if (!self)
            co_return;
    }
    const std::optional<model::VoiceJoin> join = co_await m_port.joinVoice(guildId, channelId);
    if (!self)
        co_return;
    if (!join) {
        m_port.showToast(l10n::tr(QStringLiteral("Не удалось подключиться к голосовому каналу")));
        // A previous channel has been left by now without a signal, so views must be told even
        // though the join failed.
        emit changed();
        co_return;
    }
    m_guildId = guildId;
    m_channelId = channelId;
    m_muted = false;
    m_deafened = false;
    m_streaming = false;
    m_stageOpen = true;
    // The channel counts as joined even without a room: presence and stage work, and voiceStatus
    // reports that voice is not configured.
    if (join->configured && !join->token.isEmpty()) {
        const QString me = m_port.userId();
        // An unknown user joins under the id "anon". For channel id 42 the third argument is
        // "talvik-vc-42".
        m_room = m_port.createRoom(m_port.userName(), me.isEmpty() ? QStringLiteral("anon") : me,
            QStringLiteral("talvik-vc-") + channelId, *join);
        if (m_room) {
            // Set before connect, so that the first link changes are already reported. The
            // callback holds a QPointer because it may fire after this object is gone.
            m_room->setOnLinkChanged([self] {
                if (self)
                    self->onRoomLink();
            });
            // Not awaited: joinVoice finishes while the link is still coming up, and voiceStatus
            // shows the progress.
            auto connecting = m_room->connect();
            Q_UNUSED(connecting);
        }
    } else {
        m_port.showToast(l10n::tr(QStringLiteral("Сервер звонков не настроен")));
    }
    emit changed();
}

QString GuildVoice::voiceStatus() const
{
    if (!m_channelId)
        return {};
    if (!m_room)
        return l10n::tr(QStringLiteral("Сервер звонков не настроен"));
    switch (m_room->link()) {
    case VoiceRoom::Link::Connecting:
        return l10n::tr(QStringLiteral("Подключение…"));
    case VoiceRoom::Link::Reconnecting:
    // Ended reads like a reconnect because onRoomLink leaves the channel as soon as it sees that
    // link state.
    case VoiceRoom::Link::Ended:
        return l10n::tr(QStringLiteral("Переподключение…"));
    case VoiceRoom::Link::Connected:
        break;
    }
    return l10n::tr(QStringLiteral("Голос подключён"));
}

void GuildVoice::onRoomLink()
{
    if (m_room && m_room->link() == VoiceRoom::Link::Ended) {
        // The room client could not get the room back: the user is out of the channel, and hears why.
        m_port.showToast(l10n::tr(QStringLiteral("Соединение с голосовым каналом потеряно")));
        detach(leaveVoice(), QStringLiteral("GuildVoice"));
        // No signal here, because leaveVoice emits changed itself once it is done.
        return;
    }
    emit changed();
}

QCoro::Task<void> GuildVoice::leaveVoiceInternal()
{
    // Copied before the teardown resets both members; the request below still needs them. Local
    // state is therefore already empty while the service is being told, and outside a channel no
    // request goes out.
    const std::optional<QString> guildId = m_guildId;
    const std::optional<QString> channelId = m_channelId;
    teardownVoice();
    if (guildId && channelId)
        co_await m_port.leaveVoice(*guildId, *channelId);
}

QCoro::Task<void> GuildVoice::leaveVoice()
{
    QPointer<GuildVoice> self(this);
    co_await leaveVoiceInternal();
    if (self)
        emit changed();
}

void GuildVoice::teardownVoice()
{
    // Moving the room out leaves m_room null during dispose, so a link callback fired from there
    // cannot start a second leave through onRoomLink.
    if (std::unique_ptr<VoiceRoom> room = std::move(m_room))
        room->dispose();
    m_channelId.reset();
    m_guildId.reset();
    m_stageOpen = false;
    m_streaming = false;
    m_deafened = false;
    m_muted = false;
}

QCoro::Task<void> GuildVoice::pushVoiceState()
{
    // The toggles call this after waiting on the room, and the channel may have been left by then;
    // in that case there is nothing to report.
    if (!m_guildId || !m_channelId)
        co_return;
    co_await m_port.updateVoiceState(*m_guildId, *m_channelId, m_deafened, m_muted, m_streaming);
}

QCoro::Task<void> GuildVoice::toggleMute()
{
    QPointer<GuildVoice> self(this);
    // Flipped before the wait, so a second toggle arriving meanwhile starts from the new value.
    m_muted = !m_muted;
    if (m_room) {
        co_await m_room->setMicrophoneEnabled(!m_muted);
        if (!self)
            co_return;
    }
    co_await pushVoiceState();
    if (self)
        emit changed();
}

QCoro::Task<void> GuildVoice::toggleDeafen()
{
    QPointer<GuildVoice> self(this);
    m_deafened = !m_deafened;
    // Deafening also mutes, but undeafening does not unmute. From neither, one call gives deafened
    // and muted; the next gives hearing but still muted, until toggleMute is used.
    if (m_deafened)
        m_muted = true;
    if (m_room) {
        // The microphone is switched off before the deafen changes, so undeafening a muted user never
        // turns it on, not even for a moment.
        if (m_muted) {
            co_await m_room->setMicrophoneEnabled(false);
            // The room is checked as well as the object, because leaving during the wait resets
            // m_room and the next call would go through null.
            if (!self || !m_room)
                co_return;
        }
        co_await m_room->setDeafened(m_deafened);
        if (!self)
            co_return;
    }
    co_await pushVoiceState();
    if (self)
        emit changed();
}

QCoro::Task<void> GuildVoice::toggleScreen()
{
    // Starting a share only opens the picker; the flag stays off until markVoiceStreaming is
    // called. The rest of this method handles stopping.
    if (!m_streaming) {
        m_port.openSharePicker();
        co_return;
    }
    QPointer<GuildVoice> self(this);
    if (m_room) {
        co_await m_room->setScreenShareEnabled(false);
        if (!self)
            co_return;
    }
    m_streaming = false;
    co_await pushVoiceState();
    if (self)
        emit changed();
}

void GuildVoice::markVoiceStreaming()
{
    if (m_streaming)
        return;
    m_streaming = true;
    auto pushing = pushVoiceState();
    Q_UNUSED(pushing);
    // The share button takes its "on" look.
    emit changed();
}

void GuildVoice::onVoiceState(const model::VoiceState &state)
{
    if (state.present) {
        // A user is in one voice channel at a time: an event placing someone in B removes them
        // from A before they are listed under B.
        for (auto &[id, states] : m_voiceStates) {
            if (id != state.channelId)
                std::erase_if(states, [&](const auto &entry) { return entry.first == state.userId; });
        }
        ChannelStates *states = channel(state.channelId);
        if (!states) {
            m_voiceStates.push_back({state.channelId, {}});
            states = &m_voiceStates.back().second;
        }
        const auto it = std::find_if(
            states->begin(), states->end(), [&](const auto &entry) { return entry.first == state.userId; });
        // Replacing in place keeps the person's position in the list when only a flag such as
        // muted changes.
        if (it != states->end())
            it->second = state;
        else
            states->push_back({state.userId, state});
    } else {
        // Only the named channel is touched. If "left A" arrives after "joined B", the entry under
        // B stays, and the user's own session in B is not torn down either.
        if (ChannelStates *states = channel(state.channelId))
            std::erase_if(*states, [&](const auto &entry) { return entry.first == state.userId; });
        const QString me = m_port.userId();
        if (!me.isEmpty() && state.userId == me && m_channelId && *m_channelId == state.channelId)
            teardownVoice(); // the service ended the presence: no LeaveVoice
    }
    emit changed();
}

// Merges a snapshot's list into the stored one: known users are overwritten, new ones appended,
// and entries the list lacks are kept. Emits nothing; absorbNewSnapshots signals once after all
// guilds.
void GuildVoice::absorbVoiceStates(const QList<model::VoiceState> &list)
{
    for (const auto &state : list) {
        ChannelStates *states = channel(state.channelId);
        if (!states) {
            m_voiceStates.push_back({state.channelId, {}});
            states = &m_voiceStates.back().second;
        }
        const auto it = std::find_if(
            states->begin(), states->end(), [&](const auto &entry) { return entry.first == state.userId; });
        if (it != states->end())
            it->second = state;
        else
            states->push_back({state.userId, state});
    }
}

QList<model::VoiceState> GuildVoice::voiceIn(const QString &channelId) const
{
    QList<model::VoiceState> out;
    for (const auto &[id, states] : m_voiceStates) {
        if (id != channelId)
            continue;
        for (const auto &[user, state] : states)
            out << state;
    }
    return out;
}

// Picks the first person in list order who is neither muted nor the user; no sound level is
// consulted. With the user, a muted A and an unmuted B, the answer is B.
std::optional<QString> GuildVoice::speakingName() const
{
    if (!m_channelId)
        return std::nullopt;
    const QString me = m_port.userId();
    for (const auto &state : voiceIn(*m_channelId)) {
        if (state.muted || state.userId == me)
            continue;
        return state.name;
    }
    return std::nullopt;
}

void GuildVoice::openStage()
{
    // There is no stage without a channel; overlayOpen requires both as well.
    if (!m_channelId)
        return;
    m_stageOpen = true;
    emit changed();
}

void GuildVoice::closeStage()
{
    m_stageOpen = false;
    emit changed();
}

// This and the four wrappers below start a coroutine and return at once; the outcome shows through
// changed and toasts. Those for mute, deafen and screen toggle, they do not set.
void GuildVoice::join(const QString &guildId, const QString &channelId)
{
    detach(joinVoice(guildId, channelId), QStringLiteral("GuildVoice"));
}

void GuildVoice::leave()
{
    detach(leaveVoice(), QStringLiteral("GuildVoice"));
}

void GuildVoice::mute()
{
    detach(toggleMute(), QStringLiteral("GuildVoice"));
}

void GuildVoice::deafen()
{
    detach(toggleDeafen(), QStringLiteral("GuildVoice"));
}

void GuildVoice::screen()
{
    detach(toggleScreen(), QStringLiteral("GuildVoice"));
}

QVariantList GuildVoice::members(const QString &channelId) const
{
    const QString me = m_port.userId();
    QVariantList out;
    for (const model::VoiceState &s : voiceIn(channelId)) {
        // With no known user id, "me" is false for everybody, even for an entry whose id is empty.
        out << QVariantMap{{QStringLiteral("userId"), s.userId}, {QStringLiteral("name"), s.name},
            {QStringLiteral("avatarUrl"), s.avatarUrl}, {QStringLiteral("muted"), s.muted},
            {QStringLiteral("streaming"), s.streaming}, {QStringLiteral("me"), !me.isEmpty() && s.userId == me}};
    }
    return out;
}

// Reads the size directly, without the copies voiceIn makes; an unknown channel counts as 0.
int GuildVoice::count(const QString &channelId) const
{
    for (const auto &[id, states] : m_voiceStates) {
        if (id == channelId)
            return int(states.size());
    }
    return 0;
}

void GuildVoice::clear()
{
    // Ends the session locally only, with no leave request to the service.
    teardownVoice();
    m_voiceStates.clear();
    // Forgetting which snapshots were taken in lets the next guild change fill the emptied lists
    // again.
    m_absorbed.clear();
    emit changed();
}

} // namespace state
