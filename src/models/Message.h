#pragma once

#include "models/AttachData.h"
#include "models/Boxed.h"
#include "models/CallLog.h"
#include "models/CircleVideo.h"
#include "models/CustomSticker.h"
#include "models/ForwardInfo.h"
#include "models/GifData.h"
#include "models/Json.h"
#include "models/MediaFile.h"
#include "models/PollData.h"
#include "models/Reaction.h"
#include "models/ReplyQuote.h"
#include "models/SystemEvent.h"
#include "models/TranscriptState.h"
#include "models/VoiceData.h"

#include <QList>
#include <QString>

#include <optional>

namespace model {

// One message of a chat history: text and/or parts, with view-only state that is never stored.
struct Message
{
    std::optional<QString> id; // absent on a local copy the server has not confirmed yet
    qint64 seq = 0;
    bool out = false;
    bool edited = false;
    bool photo = false;
    std::optional<QString> text;
    QString time;
    qint64 timeUnix = 0; // Unix seconds; 0 = unknown
    QString date;
    std::optional<QString> sender;
    std::optional<QString> senderId;
    Boxed<ReplyQuote> reply;
    Boxed<ForwardInfo> forwarded;
    // The sticker text as sent: a "tlk:" reference or a "cst:" wire form (then also in customSticker).
    Boxed<QString> sticker;
    Boxed<GifData> gif;
    Boxed<AttachData> attach;
    Boxed<VoiceData> voice;
    QList<Reaction> reacts;
    QList<MediaFile> media;
    Boxed<CustomSticker> customSticker;
    Boxed<CircleVideo> circle;
    Boxed<PollData> poll;
    Boxed<CallLog> call;
    Boxed<SystemEvent> system;
    qint64 commentCount = 0;
    QString threadRootId;
    QString postChatId;
    QString postId;
    QString authorSignature;

    // View-only state.
    Boxed<QString> transcript;
    TranscriptState transcriptState = TranscriptState::Idle;
    bool transcriptShown = false;
    bool translationShown = false;
    bool translating = false;
    bool translationFailed = false;
    Boxed<QString> translation;
    Boxed<QString> translationLang;
    QString uploadStatus = QStringLiteral("done"); // "uploading", "done" or "failed"
    double uploadProgress = 0;
    QList<double> uploadFileProgress; // per media file, in `media` order

    Json toJson() const;
    static std::optional<Message> fromJson(const Json &json, QString *error = nullptr);

    QString timeLabel() const;
    // Local "yyyy-MM-dd" (year unpadded) of timeUnix; the server's `date` text when timeUnix is unknown.
    QString localDate() const;
    bool hasMedia() const { return !media.isEmpty(); }
    bool hasText() const { return text && !text->isEmpty(); }

    bool operator==(const Message &) const = default;
};

} // namespace model
