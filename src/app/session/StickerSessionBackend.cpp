/*
 * Backs stickers and suggested posts with three sources: the session for messages and suggestions,
 * the media cache's host for uploads, and the signed-in account for settings. The session is a
 * reference and must exist, while the media cache and auth controller may be null and are tested
 * before use.
 */
#include "app/session/StickerSessionBackend.h"

#include "services/ChatOperations.h"
#include "services/FailureStyle.h"
#include "services/ServerSession.h"
#include "services/media/MediaCache.h"
#include "state/auth/AccountActions.h"
#include "state/auth/AuthController.h"
#include "util/ServiceHost.h"

namespace app {

using services::Result;
using services::VoidResult;

StickerSessionBackend::StickerSessionBackend(
    services::ServerSession &session, services::MediaCache *media, state::AuthController *auth)
    : m_session(session)
    , m_media(media)
    , m_auth(auth)
{ }

// Goes through the media cache's own host; without a cache it fails as Offline before any
// transfer.
QCoro::Task<Result<QString>> StickerSessionBackend::uploadBytes(QByteArray bytes, QString ext)
{
    if (!m_media)
        co_return Result<QString>::failure(services::Status::Offline, QStringLiteral("no media host"));
    co_return co_await m_media->host().uploadBytes(std::move(bytes), std::move(ext));
}

// Signed out and unreadable settings are kept apart: no account gives Unauthenticated, while an
// account that returns no text gives Offline.
QCoro::Task<Result<QString>> StickerSessionBackend::getSettings()
{
    if (!m_auth || !m_auth->account())
        co_return Result<QString>::failure(services::Status::Unauthenticated, QStringLiteral("signed out"));
    const std::optional<QString> text = co_await m_auth->account()->getSettings();
    if (!text)
        co_return Result<QString>::failure(services::Status::Offline, QStringLiteral("no settings"));
    co_return Result<QString>::success(*text);
}

// Success means only that the account's push has finished; its outcome is not read here.
QCoro::Task<VoidResult> StickerSessionBackend::pushSettings(QString settingsJson)
{
    if (!m_auth || !m_auth->account())
        co_return VoidResult::failure(services::Status::Unauthenticated, QStringLiteral("signed out"));
    co_await m_auth->account()->pushSettings(std::move(settingsJson)); // its failure line is its own
    co_return VoidResult::success({});
}

// A sticker is an ordinary message with an empty text and the sticker in its parts, so its
// failures are logged as "sendText".
QCoro::Task<Result<model::Message>> StickerSessionBackend::sendSticker(
    QString chatId, QString sticker, std::optional<model::ReplyQuote> reply, QString threadRootId)
{
    services::SendParts parts;
    parts.sticker = std::move(sticker);
    parts.reply = std::move(reply);
    parts.threadRootId = std::move(threadRootId);
    auto result = co_await m_session.chats().sendText(std::move(chatId), QString(), std::move(parts));
    services::logFailure("sendText", result);
    co_return result;
}

QCoro::Task<VoidResult> StickerSessionBackend::suggestPost(QString chatId, QString text)
{
    co_return co_await m_session.chats().suggestPost(std::move(chatId), std::move(text));
}

QCoro::Task<Result<QList<model::SuggestionPost>>> StickerSessionBackend::listSuggestions(QString chatId)
{
    co_return co_await m_session.chats().listSuggestions(std::move(chatId));
}

QCoro::Task<VoidResult> StickerSessionBackend::approveSuggestion(QString chatId, QString suggestionId)
{
    co_return co_await m_session.chats().approveSuggestion(std::move(chatId), std::move(suggestionId));
}

QCoro::Task<VoidResult> StickerSessionBackend::rejectSuggestion(QString chatId, QString suggestionId)
{
    co_return co_await m_session.chats().rejectSuggestion(std::move(chatId), std::move(suggestionId));
}

// Prefers the address the media host really uses, so links built from it match the uploads; the
// general server address serves only when there is no cache.
QString StickerSessionBackend::serviceBase() const
{
    return m_media ? m_media->host().endpoint().baseUrl : util::serverHttpBase();
}

} // namespace app
