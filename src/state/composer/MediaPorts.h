#pragma once

#include "models/GifData.h"
#include "models/MediaFile.h"
#include "models/Message.h"
#include "models/PollData.h"
#include "models/ReplyQuote.h"
#include "services/result/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace state {

// The shared stop flag of one upload run: every transfer of the run reads it, and cancel() reaches the
// transfers already under way through their listeners.
class UploadCancel
{
public:
    bool cancelled() const { return m_cancelled; }
    bool cancel()
    {
        if (!m_cancelled) {
            m_cancelled = true;
            for (const auto &listener : m_listeners)
                listener();
        }
        return true;
    }
    void onCancel(std::function<void()> listener) { m_listeners.push_back(std::move(listener)); }

private:
    bool m_cancelled = false;
    std::vector<std::function<void()>> m_listeners;
};

// A photo ready for upload: JPEG bytes, or the input at 0 x 0 when it did not decode.
struct PreparedImage
{
    QByteArray bytes;
    int width = 0;
    int height = 0;
};

// A video ready for upload: MP4 with a poster frame, or the input as it came when transcoding failed.
struct PreparedVideo
{
    QByteArray bytes;
    std::optional<QByteArray> poster;
    int width = 0;
    int height = 0;
    QString duration;
};

struct GifPage
{
    std::vector<model::GifData> items;
    bool hasNext = false;
};

struct Translation
{
    QString text;
    QString sourceLang;
    bool ok = false; // false: the service's translator is unavailable
};

// What a message carries beside its text when it is sent.
struct SendPartsSpec
{
    std::optional<QList<model::MediaFile>> media;
    std::optional<model::GifData> gif;
    std::optional<model::PollData> poll;
    std::optional<model::ReplyQuote> reply;
    QString threadRootId;
};

// The media side of the service and of this computer that the state calls: sends with parts, polls,
// favourite GIFs, the GIF proxy, translation, and preparing and uploading files.
class MediaBackend
{
public:
    virtual ~MediaBackend() = default;

    virtual QCoro::Task<services::Result<model::Message>> sendParts(QString chatId, QString text, SendPartsSpec parts)
        = 0;
    virtual QCoro::Task<services::Result<std::optional<model::PollData>>> votePoll(
        QString chatId, QString messageId, QStringList optionIds)
        = 0;
    virtual QCoro::Task<services::Result<std::optional<model::PollData>>> addPollOption(
        QString chatId, QString messageId, QString text)
        = 0;
    virtual QCoro::Task<services::Result<std::optional<model::PollData>>> closePoll(QString chatId, QString messageId)
        = 0;
    virtual QCoro::Task<services::Result<bool>> toggleFavoriteGif(model::GifData gif) = 0;
    virtual QCoro::Task<services::Result<std::vector<model::GifData>>> listFavoriteGifs() = 0;
    virtual QCoro::Task<services::Result<GifPage>> searchGifs(QString query, int page) = 0;
    virtual QCoro::Task<services::Result<GifPage>> trendingGifs(int page) = 0;
    virtual QCoro::Task<services::Result<Translation>> translate(QString text, QString targetLang) = 0;

    // Preparation never fails: a file that does not convert comes back as it was.
    virtual QCoro::Task<PreparedImage> compressImage(QByteArray bytes) = 0;
    virtual QCoro::Task<PreparedVideo> prepareVideo(QByteArray bytes, QString ext) = 0;
    // The stored media path; progress 0..1; stops when the flag is set.
    virtual QCoro::Task<services::Result<QString>> upload(
        QByteArray bytes, std::shared_ptr<UploadCancel> cancel, QString ext, std::function<void(double)> progress)
        = 0;
};

} // namespace state
