#pragma once

#include "models/Message.h"
#include "models/ReplyQuote.h"
#include "models/SuggestionPost.h"
#include "services/result/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace state {

// What the stickers, custom emoji, the emoji status and post suggestions need of the service: media
// uploads, the account's settings text, sticker sends and the suggestion calls.
class StickerBackend
{
public:
    virtual ~StickerBackend() = default;
    // The stored media path ("/media/...") of the uploaded bytes.
    virtual QCoro::Task<services::Result<QString>> uploadBytes(QByteArray bytes, QString ext) = 0;
    virtual QCoro::Task<services::Result<QString>> getSettings() = 0;
    virtual QCoro::Task<services::VoidResult> pushSettings(QString settingsJson) = 0;
    virtual QCoro::Task<services::Result<model::Message>> sendSticker(
        QString chatId, QString sticker, std::optional<model::ReplyQuote> reply, QString threadRootId)
        = 0;
    virtual QCoro::Task<services::VoidResult> suggestPost(QString chatId, QString text) = 0;
    virtual QCoro::Task<services::Result<QList<model::SuggestionPost>>> listSuggestions(QString chatId) = 0;
    virtual QCoro::Task<services::VoidResult> approveSuggestion(QString chatId, QString suggestionId) = 0;
    virtual QCoro::Task<services::VoidResult> rejectSuggestion(QString chatId, QString suggestionId) = 0;
    // "https://host[:port]": hosted sticker data is loaded only from here or a relative "/media/" path.
    virtual QString serviceBase() const = 0;
};

} // namespace state
