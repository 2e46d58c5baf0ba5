/*
 * Puts message parts, polls, GIFs, translation, media preparation and uploads behind one port, so
 * the composer does not deal with the separate services. The session is a pointer and may be null,
 * while the media host and GIF service are members and so exist as long as the object does.
 */
#pragma once

#include "services/gifs/KlipyService.h"
#include "services/media/MediaHost.h"
#include "state/composer/MediaPorts.h"

namespace services {
class ServerSession;
}

namespace app {

// The state's media port over a window's server session, its media host and the GIF proxy; photos and videos
// are prepared on this computer.
class SessionMediaBackend final : public state::MediaBackend
{
public:
    // A null session is allowed; the endpoint serves both uploads and GIF requests, which do not
    // go through the session.
    SessionMediaBackend(services::ServerSession *session, services::HttpsEndpoint endpoint);

    QCoro::Task<services::Result<model::Message>> sendParts(
        QString chatId, QString text, state::SendPartsSpec parts) override;
    QCoro::Task<services::Result<std::optional<model::PollData>>> votePoll(
        QString chatId, QString messageId, QStringList optionIds) override;
    QCoro::Task<services::Result<std::optional<model::PollData>>> addPollOption(
        QString chatId, QString messageId, QString text) override;
    QCoro::Task<services::Result<std::optional<model::PollData>>> closePoll(QString chatId, QString messageId) override;
    QCoro::Task<services::Result<bool>> toggleFavoriteGif(model::GifData gif) override;
    QCoro::Task<services::Result<std::vector<model::GifData>>> listFavoriteGifs() override;
    QCoro::Task<services::Result<state::GifPage>> searchGifs(QString query, int page) override;
    QCoro::Task<services::Result<state::GifPage>> trendingGifs(int page) override;
    QCoro::Task<services::Result<state::Translation>> translate(QString text, QString targetLang) override;
    QCoro::Task<state::PreparedImage> compressImage(QByteArray bytes) override;
    QCoro::Task<state::PreparedVideo> prepareVideo(QByteArray bytes, QString ext) override;
    // cancel may be null when the upload need not be stopped.
    QCoro::Task<services::Result<QString>> upload(QByteArray bytes, std::shared_ptr<state::UploadCancel> cancel,
        QString ext, std::function<void(double)> progress) override;

private:
    // Not owned, so it has to outlive this object and its running tasks. It is set only in the
    // constructor.
    services::ServerSession *m_session; // none: every server call fails as offline
    services::MediaHost m_host;
    services::KlipyService m_gifs;
};

} // namespace app
