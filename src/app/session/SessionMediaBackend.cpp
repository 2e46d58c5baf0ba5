/*
 * Serves the composer's media needs from three places: the server session for messages, polls,
 * favorites and translation, the media host for uploads, and the GIF service for search and
 * trending. Only the first group needs a session, and each of its methods tests the pointer before
 * use and answers Offline without one. Answers are rebuilt as the state's own types where the two
 * sides differ, with the status, message and code of a failure kept. Unlike the chat backend,
 * nothing is logged here.
 */
#include "app/session/SessionMediaBackend.h"

#include "services/ChatOperations.h"
#include "services/ServerSession.h"
#include "services/media/MediaPrepare.h"

namespace app {

namespace {

// The failure is typed by the caller, so every method that needs a session gives the same status
// and text whatever its value type.
template <typename T> services::Result<T> offline()
{
    return services::Result<T>::failure(services::Status::Offline, QStringLiteral("no server session"));
}

// Turns a service page into a state page. A failure is copied field by field, since its value must
// not be read; on success the items are copied in order and hasNext is taken over as it is.
services::Result<state::GifPage> pageOf(services::Result<services::KlipyPage> result)
{
    if (!result.ok())
        return services::Result<state::GifPage>::failure(result.status, result.message, result.code);
    state::GifPage page;
    page.items.assign(result.value->items.begin(), result.value->items.end());
    page.hasNext = result.value->hasNext;
    return services::Result<state::GifPage>::success(std::move(page));
}

} // namespace

// The endpoint is passed on without a move because both the media host and the GIF service are
// built from it.
SessionMediaBackend::SessionMediaBackend(services::ServerSession *session, services::HttpsEndpoint endpoint)
    : m_session(session)
    , m_host(endpoint)
    , m_gifs(endpoint)
{ }

// Only the five parts below are carried over. A new member of SendPartsSpec has to be added here
// as well, or it is dropped without an error.
QCoro::Task<services::Result<model::Message>> SessionMediaBackend::sendParts(
    QString chatId, QString text, state::SendPartsSpec parts)
{
    if (!m_session)
        co_return offline<model::Message>();
    services::SendParts wire;
    wire.media = std::move(parts.media);
    wire.gif = std::move(parts.gif);
    wire.poll = std::move(parts.poll);
    wire.reply = std::move(parts.reply);
    wire.threadRootId = std::move(parts.threadRootId);
    co_return co_await m_session->chats().sendText(std::move(chatId), std::move(text), std::move(wire));
}

QCoro::Task<services::Result<std::optional<model::PollData>>> SessionMediaBackend::votePoll(
    QString chatId, QString messageId, QStringList optionIds)
{
    if (!m_session)
        co_return offline<std::optional<model::PollData>>();
    co_return co_await m_session->chats().votePoll(std::move(chatId), std::move(messageId), std::move(optionIds));
}

QCoro::Task<services::Result<std::optional<model::PollData>>> SessionMediaBackend::addPollOption(
    QString chatId, QString messageId, QString text)
{
    if (!m_session)
        co_return offline<std::optional<model::PollData>>();
    co_return co_await m_session->chats().addPollOption(std::move(chatId), std::move(messageId), std::move(text));
}

QCoro::Task<services::Result<std::optional<model::PollData>>> SessionMediaBackend::closePoll(
    QString chatId, QString messageId)
{
    if (!m_session)
        co_return offline<std::optional<model::PollData>>();
    co_return co_await m_session->chats().closePoll(std::move(chatId), std::move(messageId));
}

QCoro::Task<services::Result<bool>> SessionMediaBackend::toggleFavoriteGif(model::GifData gif)
{
    if (!m_session)
        co_return offline<bool>();
    co_return co_await m_session->chats().toggleFavoriteGif(std::move(gif));
}

QCoro::Task<services::Result<std::vector<model::GifData>>> SessionMediaBackend::listFavoriteGifs()
{
    if (!m_session)
        co_return offline<std::vector<model::GifData>>();
    auto result = co_await m_session->chats().listFavoriteGifs();
    if (!result.ok())
        co_return services::Result<std::vector<model::GifData>>::failure(result.status, result.message, result.code);
    co_return services::Result<std::vector<model::GifData>>::success(
        std::vector<model::GifData>(result.value->begin(), result.value->end()));
}

QCoro::Task<services::Result<state::GifPage>> SessionMediaBackend::searchGifs(QString query, int page)
{
    co_return pageOf(co_await m_gifs.search(std::move(query), page));
}

QCoro::Task<services::Result<state::GifPage>> SessionMediaBackend::trendingGifs(int page)
{
    co_return pageOf(co_await m_gifs.trending(page));
}

// There are two levels of success: the Result tells whether the call worked, and the last field
// carries the answer's own ok flag, so a successful Result may hold a false one. The fields are
// filled by position, so their order must match state::Translation.
QCoro::Task<services::Result<state::Translation>> SessionMediaBackend::translate(QString text, QString targetLang)
{
    if (!m_session)
        co_return offline<state::Translation>();
    auto result = co_await m_session->chats().translateText(std::move(text), std::move(targetLang));
    if (!result.ok())
        co_return services::Result<state::Translation>::failure(result.status, result.message, result.code);
    co_return services::Result<state::Translation>::success(
        state::Translation{result.value->translated, result.value->sourceLang, result.value->ok});
}

// The services:: prefix is needed: the bare name would find this method itself. The same holds for
// prepareVideo below.
QCoro::Task<state::PreparedImage> SessionMediaBackend::compressImage(QByteArray bytes)
{
    const services::CompressedImage image = co_await services::compressImage(std::move(bytes));
    co_return state::PreparedImage{image.bytes, image.width, image.height};
}

QCoro::Task<state::PreparedVideo> SessionMediaBackend::prepareVideo(QByteArray bytes, QString ext)
{
    const services::PreparedVideo video = co_await services::prepareVideo(std::move(bytes), std::move(ext));
    co_return state::PreparedVideo{video.bytes, video.poster, video.width, video.height, video.duration};
}

// Joins the state's cancel object to the separate one the media host takes. Without a cancel
// object the host still gets a flag, but nothing here sets it.
QCoro::Task<services::Result<QString>> SessionMediaBackend::upload(
    QByteArray bytes, std::shared_ptr<state::UploadCancel> cancel, QString ext, std::function<void(double)> progress)
{
    auto flag = std::make_shared<services::UploadCancel>();
    if (cancel) {
        // Passes on a cancel made before this call, so it does not depend on onCancel running a
        // hook for something already past.
        if (cancel->cancelled())
            flag->cancel();
        // The hook may stay in the cancel object after the upload is over, so it holds the flag
        // weakly. A late cancel then finds no flag and does nothing, and the hook does not keep
        // the flag alive.
        cancel->onCancel([weak = std::weak_ptr(flag)] {
            if (auto f = weak.lock())
                f->cancel();
        });
    }
    co_return co_await m_host.uploadBytesProgress(std::move(bytes), flag, std::move(ext), std::move(progress));
}

} // namespace app
