#pragma once

#include "state/stickers/StickerPorts.h"

#include <QPointer>

namespace services {
class MediaCache;
class ServerSession;
} // namespace services

namespace state {
class AuthController;
}

namespace app {

// The sticker topics' service calls over one window's session: uploads through its media host, the
// settings text through the account actions, sticker sends and suggestions through the chat operations.
class StickerSessionBackend final : public state::StickerBackend
{
public:
    StickerSessionBackend(services::ServerSession &session, services::MediaCache *media, state::AuthController *auth);

    QCoro::Task<services::Result<QString>> uploadBytes(QByteArray bytes, QString ext) override;
    QCoro::Task<services::Result<QString>> getSettings() override;
    QCoro::Task<services::VoidResult> pushSettings(QString settingsJson) override;
    QCoro::Task<services::Result<model::Message>> sendSticker(
        QString chatId, QString sticker, std::optional<model::ReplyQuote> reply, QString threadRootId) override;
    QCoro::Task<services::VoidResult> suggestPost(QString chatId, QString text) override;
    QCoro::Task<services::Result<QList<model::SuggestionPost>>> listSuggestions(QString chatId) override;
    QCoro::Task<services::VoidResult> approveSuggestion(QString chatId, QString suggestionId) override;
    QCoro::Task<services::VoidResult> rejectSuggestion(QString chatId, QString suggestionId) override;
    QString serviceBase() const override;

private:
    services::ServerSession &m_session;
    services::MediaCache *m_media;
    QPointer<state::AuthController> m_auth;
};

} // namespace app
