/*
 * Connects the notes state to recording uploads, message sending, playback and transcription. The
 * constructor registers this object as the state's backend, player and transcriber, and the
 * destructor takes those links back. Calls from the state then go to a media host made for the
 * call, to the session looked up at that moment, or to the player and transcriber held here. The
 * notes state must outlive this object.
 */
#include "app/session/NotesWiring.h"

#include "services/FailureStyle.h"
#include "services/ServerSession.h"
#include "services/media/MediaHost.h"
#include "services/playback/PlaybackService.h"
#include "services/transcription/FallbackTranscriber.h"
#include "state/Detach.h"

#include <QUrl>

namespace app {

NotesWiring::NotesWiring(Options options, state::NotesState &notes)
    : m_options(std::move(options))
    , m_notes(notes)
{
    // A player passed in is borrowed: its completion callback is left alone here and it is not
    // disposed at the end.
    if (m_options.player) {
        m_player = m_options.player;
    } else {
        services::PlaybackService::Options playback;
        if (!m_options.httpsBase.isEmpty()) {
            // With an empty base the player keeps its default host and port. Otherwise both come
            // from the address: one naming port 8443 gives 8443, one without a port gives 443.
            playback.mediaHost = QUrl(m_options.httpsBase).host();
            playback.mediaPort = QUrl(m_options.httpsBase).port(443);
        }
        // m_ownPlayer records ownership while m_player is the pointer used everywhere, so later
        // code need not know which case applies.
        m_ownPlayer = std::make_unique<services::PlaybackService>(playback);
        m_player = m_ownPlayer.get();
        // The end of a clip: the next note or track of the chat, or stop.
        m_player->onCompleted = [this](std::shared_ptr<const services::NowPlaying> now) {
            if (now)
                m_notes.onPlaybackCompleted(*now);
        };
    }
    services::LocalTranscriber::Options local;
    local.serviceBase = m_options.httpsBase;
    local.ssl = m_options.ssl;
    m_transcriber = std::make_unique<services::FallbackTranscriber>(std::make_unique<services::LocalTranscriber>(local),
        std::make_unique<services::ServerTranscriber>(m_options.token, m_options.httpsBase));
    // Registered last, when player and transcriber exist, so a call from the state cannot meet a
    // null one.
    m_notes.setBackend(this);
    m_notes.setPlayer(this);
    m_notes.setTranscriber(this);
    m_notes.setPlayback(m_player);
}

NotesWiring::~NotesWiring()
{
    // The links are cleared before any member is destroyed, since the state would otherwise keep
    // pointers to a dead object.
    m_notes.setBackend(nullptr);
    m_notes.setPlayer(nullptr);
    m_notes.setTranscriber(nullptr);
    m_notes.setPlayback(nullptr);
    if (m_ownPlayer)
        m_ownPlayer->dispose();
}

QCoro::Task<services::Result<QString>> NotesWiring::uploadFile(QString path, QString ext)
{
    // A named local stays in the coroutine frame until the upload has finished.
    const services::MediaHost host(m_options.endpoint);
    co_return co_await host.uploadFile(std::move(path), std::move(ext));
}

QCoro::Task<services::Result<model::Message>> NotesWiring::sendNote(QString chatId,
    std::optional<model::ReplyQuote> reply, std::optional<model::VoiceData> voice,
    std::optional<model::CircleVideo> circle)
{
    // Looked up at every send, so no old session pointer is kept. A missing callback and a null
    // session both end in a closed result.
    services::ServerSession *session = m_options.session ? m_options.session() : nullptr;
    if (!session)
        co_return services::Result<model::Message>::closed();
    services::SendParts parts;
    parts.reply = std::move(reply);
    parts.voice = std::move(voice);
    parts.circle = std::move(circle);
    // The text is empty because the note travels in the parts.
    auto result = co_await session->chats().sendText(std::move(chatId), QString(), std::move(parts));
    services::logFailure("sendText", result);
    co_return result;
}

QString NotesWiring::absoluteUploadUrl(const QString &path) const
{
    return services::MediaHost(m_options.endpoint).absoluteUploadUrl(path);
}

void NotesWiring::playVoice(const QString &chatId, const model::Message &message, const QString &title)
{
    // The playback task is detached, so the caller returns without waiting for it.
    state::detach(m_player->playVoice(chatId, message, title), QStringLiteral("Playback"));
}

void NotesWiring::playCircle(const QString &chatId, const model::Message &message, const QString &title)
{
    state::detach(m_player->playCircle(chatId, message, title), QStringLiteral("Playback"));
}

void NotesWiring::playMusic(const QString &chatId, const model::Message &message, const model::MediaFile &file,
    const QString &source, const QString &title)
{
    state::detach(m_player->playMusic(chatId, message, file, source, title), QStringLiteral("Playback"));
}

void NotesWiring::stop()
{
    m_player->stop();
}

QCoro::Task<> NotesWiring::transcribe(model::VoiceData voice, std::function<bool(const QString &)> sink)
{
    // The media host serves only signed addresses: a stored note is fetched through a fresh signature.
    if (voice.url && voice.url->contains(QStringLiteral("/media/"))) {
        // Addresses without this path part, and notes without an address, skip the signing and go
        // on unchanged.
        const services::MediaHost host(m_options.endpoint);
        const QString stored = *voice.url;
        QString signedUrl = co_await host.freshMediaUrl(stored);
        voice.url = signedUrl;
    }
    // Named locals: g++ 12 mishandles non-trivial temporaries inside a co_await expression.
    services::PieceSink pieces = [sink](const services::TranscriptDelta &delta) { return sink(delta.text); };
    // The sink's bool answer is returned to the transcriber for each piece. Awaiting the run here
    // keeps the named callback alive until it ends.
    QCoro::Task<> run = m_transcriber->transcribe(std::move(voice), pieces);
    co_await std::move(run);
}

} // namespace app
