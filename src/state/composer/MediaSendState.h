#pragma once

#include "models/MediaFile.h"
#include "models/ReplyQuote.h"
#include "state/composer/MediaPorts.h"
#include "state/stores/HistoryMerge.h"

#include <QHash>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace state {

class ChatStore;
class ChatListState;
class ComposerState;
class MessageStore;
class StateContext;

// Files waiting in the media preview, and sending them: the whole preview becomes one message shown at once as
// "uploading"; each file is prepared one at a time in order and uploaded with progress while later files are
// prepared; the message is sent with the uploaded references once every file is stored. A failed or cancelled
// message stays "failed" and can be retried.
class MediaSendState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of the application state")
    Q_PROPERTY(int previewCount READ previewCount NOTIFY previewChanged)
    Q_PROPERTY(bool previewOpen READ previewOpen NOTIFY previewChanged)
    Q_PROPERTY(bool previewAsFile READ previewAsFile WRITE setPreviewAsFile NOTIFY previewChanged)
    Q_PROPERTY(QString previewCaption READ previewCaption WRITE setPreviewCaption NOTIFY previewCaptionChanged)
public:
    static constexpr qint64 kSizeLimitBytes = 134217728; // 128 MiB
    static constexpr int kMaxPreviewFiles = 10;

    MediaSendState(StateContext &ctx, ChatStore &chats, MessageStore &msgs, ChatListState &chatList,
        ComposerState &composer, QObject *parent = nullptr);

    void setBackend(MediaBackend *backend) { m_backend = backend; }
    MediaBackend *backend() const { return m_backend; }

    const QList<model::MediaFile> &previewFiles() const { return m_previewFiles; }
    int previewCount() const { return int(m_previewFiles.size()); }
    bool previewOpen() const { return !m_previewFiles.isEmpty(); }
    bool previewAsFile() const { return m_previewAsFile; }
    const QString &previewCaption() const { return m_previewCaption; }
    // Stored without notifying: the preview keeps its own text field.
    void setPreviewCaption(const QString &text);
    void setPreviewAsFile(bool asFile);

    // Appends while fewer than 10 files are pending; the rest are dropped.
    void addToPreview(const QList<model::MediaFile> &files);
    // Picked or dropped files: they go as documents when any of them is neither a photo nor a video.
    void addPendingFiles(const QList<model::MediaFile> &files);
    void openMediaPreview(const QList<model::MediaFile> &files, bool asFile);
    Q_INVOKABLE void cancelPreview();
    // Local files by path (a drop or a picker): read only as far as their type needs.
    Q_INVOKABLE void addLocalFiles(const QStringList &paths, bool mediaOnly = false);
    // The same for a picker's answer; addresses that are not local files are left out.
    Q_INVOKABLE void addLocalUrls(const QList<QUrl> &urls);

    QCoro::Task<> sendPreview();
    Q_INVOKABLE void send();
    QCoro::Task<> retryUpload(MessagePtr message);
    void cancelUpload(const MessagePtr &message);
    Q_INVOKABLE void retryUploadOf(const QString &chatId, int index);
    Q_INVOKABLE void cancelUploadOf(const QString &chatId, int index);
    // The size toast for these files; nothing for none.
    void toastOversize(const QList<model::MediaFile> &files);

    bool uploading(const MessagePtr &message) const { return m_cancels.contains(message.get()); }
    int runsInProgress() const { return int(m_cancels.size()); }

    static bool isOversize(const model::MediaFile &file);
    // "upload_photo", "upload_video", "upload_audio" or "upload_document" for a run of these files.
    static QString chatActionFor(const QList<model::MediaFile> &files, bool asFiles);

    void clearSession();

signals:
    void previewChanged();
    void previewCaptionChanged();
    // A media message's upload state or progress changed.
    void uploadsChanged();

private:
    struct Run;
    QCoro::Task<> uploadAndSendMedia(QString chatId, MessagePtr message, QList<model::MediaFile> files, QString caption,
        std::optional<model::ReplyQuote> reply, bool asFiles, std::shared_ptr<UploadCancel> cancel);
    QCoro::Task<> processOne(std::shared_ptr<Run> run, int j);
    void pushProgress(Run &run);
    void markFailed(Run &run);
    void changed(const QString &chatId, const MessagePtr &message);
    MessagePtr messageAt(const QString &chatId, int index) const;
    QString chatOf(const MessagePtr &message) const;

    StateContext &m_ctx;
    ChatStore &m_chats;
    MessageStore &m_msgs;
    ChatListState &m_chatList;
    ComposerState &m_composer;
    MediaBackend *m_backend = nullptr;
    QList<model::MediaFile> m_previewFiles;
    QString m_previewCaption;
    bool m_previewAsFile = false;
    QHash<const model::Message *, std::shared_ptr<UploadCancel>> m_cancels;
    quint64 m_session = 0;
};

} // namespace state
