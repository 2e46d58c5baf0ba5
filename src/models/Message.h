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

// The channel-post and thread fields: only posts, their comments and thread replies have them.
struct PostInfo
{
    qint64 commentCount = 0;
    QString threadRootId;
    QString postChatId;
    QString postId;
    QString authorSignature;

    bool operator==(const PostInfo &) const = default;
};

// A media send of this device on its way up (view-only, never stored).
struct UploadInfo
{
    QString status = QStringLiteral("done"); // "uploading", "done" or "failed"
    double progress = 0;
    QList<double> fileProgress; // per media file, in `media` order
    QString error; // why the service refused the send, when it said why

    bool operator==(const UploadInfo &) const = default;
};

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

    // View-only state.
    Boxed<QString> transcript;
    TranscriptState transcriptState = TranscriptState::Idle;
    bool transcriptShown = false;
    bool translationShown = false;
    bool translating = false;
    bool translationFailed = false;
    Boxed<QString> translation;
    Boxed<QString> translationLang;

    Json toJson() const;
    static std::optional<Message> fromJson(const Json &json, QString *error = nullptr);

    QString timeLabel() const;
    // Local "yyyy-MM-dd" (year unpadded) of timeUnix; the server's `date` text when timeUnix is unknown.
    QString localDate() const;
    bool hasMedia() const { return !media.isEmpty(); }
    bool hasText() const { return text && !text->isEmpty(); }

    qint64 commentCount() const { return post().commentCount; }
    const QString &threadRootId() const { return post().threadRootId; }
    const QString &postChatId() const { return post().postChatId; }
    const QString &postId() const { return post().postId; }
    const QString &authorSignature() const { return post().authorSignature; }
    void setCommentCount(qint64 count);
    void setThreadRootId(QString id);
    void setPostChatId(QString id);
    void setPostId(QString id);
    void setAuthorSignature(QString signature);

    const QString &uploadStatus() const { return upload().status; }
    double uploadProgress() const { return upload().progress; }
    const QList<double> &uploadFileProgress() const { return upload().fileProgress; }
    const QString &uploadError() const { return upload().error; }
    void setUploadStatus(QString status);
    void setUploadProgress(double progress);
    void setUploadFileProgress(QList<double> progress);
    void setUploadError(QString error);

    bool operator==(const Message &) const = default;

private:
    const PostInfo &post() const
    {
        static const PostInfo none;
        return m_post ? *m_post : none;
    }
    const UploadInfo &upload() const
    {
        static const UploadInfo none;
        return m_upload ? *m_upload : none;
    }

    // Few messages have these groups, so they stay out of line. The setters drop a box that is back to all
    // defaults: a box is absent exactly when its group is, and the defaulted == compares by value.
    Boxed<PostInfo> m_post;
    Boxed<UploadInfo> m_upload;
};

} // namespace model
