#pragma once

#include "services/http/HttpsEndpoint.h"
#include "state/messages/NotesState.h"

#include <QSslConfiguration>

#include <memory>
#include <optional>

namespace services {
class FallbackTranscriber;
class PlaybackService;
class ServerSession;
} // namespace services

namespace app {

// What recorded notes need of a window's world: uploads over the media host, sends through the window's
// session, the playback service that plays clips, and the transcriber (the local engine, else the service).
class NotesWiring : public state::NoteBackend, public state::ClipPlayer, public state::NoteTranscriber
{
public:
    struct Options
    {
        services::HttpsEndpoint endpoint;
        std::function<services::ServerSession *()> session;
        std::function<QCoro::Task<std::optional<QString>>()> token;
        QString httpsBase; // empty: the service host
        std::optional<QSslConfiguration> ssl;
        // The window's one player, which the capsule shows and the end of a clip hands on; when none, a player
        // of its own.
        services::PlaybackService *player = nullptr;
    };

    NotesWiring(Options options, state::NotesState &notes);
    ~NotesWiring() override;

    services::PlaybackService *playback() const { return m_player; }

    // state::NoteBackend
    QCoro::Task<services::Result<QString>> uploadFile(QString path, QString ext) override;
    QCoro::Task<services::Result<model::Message>> sendNote(QString chatId, std::optional<model::ReplyQuote> reply,
        std::optional<model::VoiceData> voice, std::optional<model::CircleVideo> circle) override;
    QString absoluteUploadUrl(const QString &path) const override;
    // state::ClipPlayer
    void playVoice(const QString &chatId, const model::Message &message, const QString &title) override;
    void playCircle(const QString &chatId, const model::Message &message, const QString &title) override;
    void playMusic(const QString &chatId, const model::Message &message, const model::MediaFile &file,
        const QString &source, const QString &title) override;
    void stop() override;
    // state::NoteTranscriber
    QCoro::Task<> transcribe(model::VoiceData voice, std::function<bool(const QString &)> sink) override;

private:
    Options m_options;
    state::NotesState &m_notes;
    std::unique_ptr<services::PlaybackService> m_ownPlayer;
    services::PlaybackService *m_player = nullptr;
    std::unique_ptr<services::FallbackTranscriber> m_transcriber;
};

} // namespace app
