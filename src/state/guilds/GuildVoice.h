#pragma once

#include "models/VoiceJoin.h"
#include "models/VoiceState.h"
#include "state/stores/OverlayState.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace state {

class GuildState;
class NavigationState;

// The room of a joined voice channel, as the voice side uses it.
class VoiceRoom
{
public:
    virtual ~VoiceRoom() = default;
    virtual QCoro::Task<void> connect() = 0;
    // Ends the room in the background; the object may go right after.
    virtual void dispose() = 0;
    virtual QCoro::Task<void> setMicrophoneEnabled(bool on) = 0;
    virtual QCoro::Task<void> setDeafened(bool on) = 0;
    virtual QCoro::Task<void> setScreenShareEnabled(bool on) = 0;
    // The room the stage shows the shared screen from (a call room of the calls module); none without one.
    virtual QObject *videoSource() const { return nullptr; }

    // Where the room's connection stands. Ended is for good (the room client gave up or was refused).
    enum class Link { Connecting, Connected, Reconnecting, Ended };
    virtual Link link() const { return Link::Connected; }
    // Called on every change of the link; set once, right after the room is made.
    virtual void setOnLinkChanged(std::function<void()> onChange) { Q_UNUSED(onChange); }
};

// What the voice side needs of the rest of the window: who is signed in, the toast, the guild service's
// voice calls, the share picker and the room client. A hook left unfilled does nothing (a join fails).
struct GuildVoicePort
{
    std::function<QString()> userId = [] { return QString(); }; // "" when signed out
    std::function<QString()> userName = [] { return QString(); };
    std::function<void(const QString &text)> showToast = [](const QString &) {};
    // None when the join failed or there is no server client.
    std::function<QCoro::Task<std::optional<model::VoiceJoin>>(QString guildId, QString channelId)> joinVoice
        = [](QString, QString) -> QCoro::Task<std::optional<model::VoiceJoin>> { co_return std::nullopt; };
    std::function<QCoro::Task<void>(QString guildId, QString channelId)> leaveVoice
        = [](QString, QString) -> QCoro::Task<void> { co_return; };
    std::function<QCoro::Task<void>(QString guildId, QString channelId, bool deafened, bool muted, bool streaming)>
        updateVoiceState = [](QString, QString, bool, bool, bool) -> QCoro::Task<void> { co_return; };
    std::function<void()> openSharePicker = [] {};
    // A room of the room service joined with this address and token (not yet connected); none without a room
    // client.
    std::function<std::unique_ptr<VoiceRoom>(
        const QString &displayName, const QString &identity, const QString &roomName, const model::VoiceJoin &join)>
        createRoom = [](const QString &, const QString &, const QString &, const model::VoiceJoin &) {
            return std::unique_ptr<VoiceRoom>();
        };
};

// Guild voice channels: who is in which voice channel, the one channel the user has joined with its room, the
// user's mute, deafen and screen flags reported to the service, and the voice stage.
class GuildVoice : public QObject, public OverlayOwner
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the guild state")
    Q_PROPERTY(QString voiceChannelId READ voiceChannelId NOTIFY changed)
    Q_PROPERTY(QString voiceGuildId READ voiceGuildId NOTIFY changed)
    Q_PROPERTY(bool voiceMuted READ voiceMuted NOTIFY changed)
    Q_PROPERTY(bool voiceDeafened READ voiceDeafened NOTIFY changed)
    Q_PROPERTY(bool voiceStreaming READ voiceStreaming NOTIFY changed)
    Q_PROPERTY(bool stageOpen READ stageOpen NOTIFY changed)
    Q_PROPERTY(QString speakingName READ speakingNameText NOTIFY changed)
    // The connected plate's line: "Голос подключён" only while the room's sound is really connected.
    Q_PROPERTY(QString voiceStatus READ voiceStatus NOTIFY changed)
    // The joined channel's room, for the views that show its video; none while not joined.
    Q_PROPERTY(QObject *room READ roomObject NOTIFY changed)
public:
    explicit GuildVoice(GuildVoicePort port, QObject *parent = nullptr);
    ~GuildVoice() override;

    // Becomes the guild state's voice side: a child of it, fed by its snapshots as they are stored, the stage
    // hidden by opening any chat and closed by Escape. `of` finds it again (none before).
    void attach(GuildState &guilds, NavigationState &nav, OverlayState &overlays);
    static GuildVoice *of(const GuildState *guilds);
    bool overlayOpen(Overlay rank) const override;
    void closeOverlay(Overlay rank) override;

    using ChannelStates = std::vector<std::pair<QString, model::VoiceState>>; // user id → state, in order

    QCoro::Task<void> joinVoice(QString guildId, QString channelId);
    QCoro::Task<void> leaveVoice();
    QCoro::Task<void> toggleMute();
    QCoro::Task<void> toggleDeafen();
    QCoro::Task<void> toggleScreen();
    void markVoiceStreaming();
    void onVoiceState(const model::VoiceState &state);
    void absorbVoiceStates(const QList<model::VoiceState> &states);
    QList<model::VoiceState> voiceIn(const QString &channelId) const;
    std::optional<QString> speakingName() const;
    Q_INVOKABLE void openStage();
    Q_INVOKABLE void closeStage();
    // The views' handles: each starts its operation without waiting.
    Q_INVOKABLE void join(const QString &guildId, const QString &channelId);
    Q_INVOKABLE void leave();
    Q_INVOKABLE void mute();
    Q_INVOKABLE void deafen();
    Q_INVOKABLE void screen();
    // The members of a voice channel for a view, in order: userId, name, avatarUrl, muted, streaming, me.
    Q_INVOKABLE QVariantList members(const QString &channelId) const;
    // How many members a voice channel has.
    Q_INVOKABLE int count(const QString &channelId) const;
    // Signing out: forgets everything without telling the service.
    void clear();

    QString voiceChannelId() const { return m_channelId.value_or(QString()); }
    QString voiceGuildId() const { return m_guildId.value_or(QString()); }
    bool joined() const { return m_channelId.has_value(); }
    bool voiceMuted() const { return m_muted; }
    bool voiceDeafened() const { return m_deafened; }
    bool voiceStreaming() const { return m_streaming; }
    bool stageOpen() const { return m_stageOpen; }
    VoiceRoom *voiceRoom() const { return m_room.get(); }
    QObject *roomObject() const { return m_room ? m_room->videoSource() : nullptr; }
    QString speakingNameText() const { return speakingName().value_or(QString()); }
    QString voiceStatus() const;

signals:
    void changed();

private:
    QCoro::Task<void> leaveVoiceInternal();
    // The room's link changed: shown on the plate; a room gone for good ends the user's voice session.
    void onRoomLink();
    void absorbNewSnapshots();
    void teardownVoice();
    QCoro::Task<void> pushVoiceState();
    ChannelStates *channel(const QString &channelId);

    GuildVoicePort m_port;
    std::vector<std::pair<QString, ChannelStates>> m_voiceStates; // channel id → its states, in order
    std::optional<QString> m_channelId;
    std::optional<QString> m_guildId;
    bool m_muted = false;
    bool m_deafened = false;
    bool m_streaming = false;
    std::unique_ptr<VoiceRoom> m_room;
    bool m_stageOpen = false;
    QPointer<GuildState> m_guilds;
    QPointer<OverlayState> m_overlays;
    QHash<QString, const void *> m_absorbed; // guild id → the snapshot whose states were taken in
};

} // namespace state
