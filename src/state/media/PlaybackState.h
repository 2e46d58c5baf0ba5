#pragma once

#include "services/playback/PlaybackService.h"
#include "state/stores/HistoryMerge.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace state {

class ChatStore;
class HistoryState;
class ChatListState;
class JumpState;
class StateContext;
class ViewerState;
class MediaAddresses;

// One clip of a chat: a voice note, a round video or an audio file of a message.
struct PlaybackClip
{
    MessagePtr message;
    int fileIndex = -1; // -1: the message's voice note or round video
};

// How views start and steer the one player: voice notes, round videos and music with the right chat and title,
// the previous and next clip, the jump to the playing message, track tags, and equaliser presets sent and
// applied as messages.
class PlaybackState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(services::PlaybackService *service READ service CONSTANT)
public:
    // Opens another chat at one of its messages (the profile lookup's, which lies above the player).
    using OpenChatAt = std::function<void(const QString &chatId, const QString &target)>;
    PlaybackState(StateContext &ctx, ChatStore &chats, HistoryState &history, ChatListState &chatList, JumpState &jumps,
        OpenChatAt openChatAt, ViewerState &viewer, QObject *parent = nullptr);
    ~PlaybackState() override;

    services::PlaybackService *service() const { return m_service.get(); }
    // Replaces the player (tests pass one with a null audio output); the old one stops.
    void useService(std::unique_ptr<services::PlaybackService> service);
    void setAddresses(const MediaAddresses *addresses) { m_addresses = addresses; }

    // The player's line for a message: "Вы" for own, else the sender, else the chat's name.
    QString playbackTitleFor(const QString &chatId, const model::Message &message) const;
    // The url made absolute, else the local path, else none.
    std::optional<QString> musicSource(const model::MediaFile &file) const;
    std::vector<PlaybackClip> playableClips(const QString &chatId) const;

    void playVoiceMessage(const MessagePtr &message, const QString &chatId = {});
    void playCircleMessage(const MessagePtr &message, const QString &chatId = {});
    void playMusicFile(const MessagePtr &message, int fileIndex, const QString &chatId = {});
    // The same for the open chat's message at that row.
    Q_INVOKABLE void playVoiceAt(int row);
    Q_INVOKABLE void playCircleAt(int row);
    Q_INVOKABLE void playMusicAt(int row, int fileIndex);
    std::optional<services::TrackTags> trackTagsFor(const model::MediaFile &file);
    Q_INVOKABLE void jumpToPlaybackMessage();
    Q_INVOKABLE void playAdjacentClip(int offset);
    Q_INVOKABLE void shareEqPreset();
    QCoro::Task<> shareEqPresetTask();
    Q_INVOKABLE void applyEqShare(const QList<double> &gains);
    // The cover of the playing music file full-window ("cover.jpg" when the file has no name).
    Q_INVOKABLE void openPlayingCover();

    void clearSession();

private:
    void playClip(const QString &chatId, const PlaybackClip &clip);
    void onCompleted();
    std::optional<int> positionOfPlaying(const std::vector<PlaybackClip> &clips) const;
    MessagePtr activeAt(int row) const;
    const model::MediaFile *playingFile() const;

    StateContext &m_ctx;
    ChatStore &m_chats;
    HistoryState &m_history;
    ChatListState &m_chatList;
    JumpState &m_jumps;
    OpenChatAt m_openChatAt;
    ViewerState &m_viewer;
    const MediaAddresses *m_addresses = nullptr;
    std::unique_ptr<services::PlaybackService> m_service;
};

} // namespace state
