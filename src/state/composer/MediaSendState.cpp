/*
 * Turns the files waiting in the preview into one chat message, uploads them and sends the message
 * with the resulting references. The message is appended to the store first. One coroutine then
 * starts a step per file, waits until the last step has ended, and sends the parts through the
 * backend. The steps share a Run, whose gates let preparation go file by file while uploads
 * overlap. The m_cancels map holds the cancel token of each message being uploaded, and m_session
 * tells a resumed coroutine whether its session was cleared while it waited.
 */
#include "state/composer/MediaSendState.h"

#include "l10n/L10n.h"
#include "models/MediaKind.h"
#include "state/Detach.h"
#include "state/StateContext.h"
#include "state/chatlist/ChatListState.h"
#include "state/composer/ComposerState.h"
#include "state/composer/FileIntake.h"
#include "state/composer/PostingRights.h"
#include "state/stores/ChatStore.h"
#include "state/stores/MessageStore.h"

#include <QFile>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <exception>

namespace state {

namespace {

// File j may start its preparation once file j-1 opened this.
struct Gate
{
    // The promise must be started before it can finish, and the future is taken here so that a
    // waiter can hold it before or after the gate opens.
    Gate()
    {
        promise.start();
        future = promise.future();
    }
    // A second call does nothing, so a caller need not know whether the gate is open already.
    void open()
    {
        if (!opened) {
            opened = true;
            promise.finish();
        }
    }
    QPromise<void> promise;
    QFuture<void> future;
    bool opened = false;
};

// Goes through a temporary MediaFile so that the extension is split by the same rule as elsewhere,
// then lowered.
QString extOf(const QString &name)
{
    model::MediaFile file;
    file.name = name;
    return file.ext().toLower();
}

} // namespace

// Shared by the sending coroutine and its file steps; each holds a shared pointer, so it outlives
// whichever of them ends first. Index j means the same file in files, results, fractions, gates
// and the message's media.
struct MediaSendState::Run
{
    QString chatId;
    MessagePtr message;
    QList<model::MediaFile> files;
    bool asFiles = false;
    std::shared_ptr<UploadCancel> cancel;
    // An empty entry means that file has not been stored; the message is sent only when none is
    // empty.
    std::vector<std::optional<model::MediaFile>> results;
    std::vector<double> fractions;
    bool failed = false;
    std::vector<std::shared_ptr<Gate>> gates; // gates[j]: file j finished its preparation
    int remaining = 0; // file steps still running
    std::shared_ptr<Gate> allDone = std::make_shared<Gate>();
    // The value of m_session when the run began; a difference later means the run must not touch
    // the state any more.
    quint64 session = 0;
    bool stopped() const { return failed || cancel->cancelled(); }
};

MediaSendState::MediaSendState(StateContext &ctx, ChatStore &chats, MessageStore &msgs, ChatListState &chatList,
    ComposerState &composer, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_chats(chats)
    , m_msgs(msgs)
    , m_chatList(chatList)
    , m_composer(composer)
{ }

void MediaSendState::setPreviewCaption(const QString &text)
{
    if (m_previewCaption == text)
        return;
    m_previewCaption = text;
    emit previewCaptionChanged();
}

void MediaSendState::setPreviewAsFile(bool asFile)
{
    m_previewAsFile = asFile;
    emit previewChanged();
}

// Takes files in order up to the limit: with 8 waiting, 5 new ones add 2 and lose 3. The file mode
// and the caption stay as they were.
void MediaSendState::addToPreview(const QList<model::MediaFile> &files)
{
    for (const auto &file : files) {
        if (m_previewFiles.size() >= kMaxPreviewFiles)
            break;
        m_previewFiles.push_back(file);
    }
    emit previewChanged();
}

// One file that is neither photo nor video switches the whole batch: three photos and a PDF open
// as documents. Any single sign (flag, kind, extension, name or MIME type) is enough to count as
// media, since a source may fill in only some of them.
void MediaSendState::addPendingFiles(const QList<model::MediaFile> &files)
{
    if (files.isEmpty())
        return;
    bool asFile = false;
    for (const auto &f : files) {
        const bool media = f.isImage || f.kind == QLatin1String("photo") || f.kind == QLatin1String("video")
            || intake::isVideoExt(f.ext()) || model::nameLooksLikePhoto(f.name) || model::mimeLooksLikePhoto(f.mime);
        if (!media)
            asFile = true;
    }
    openMediaPreview(files, asFile);
}

// Replaces whatever was waiting, caption included, and keeps the first 10 files.
void MediaSendState::openMediaPreview(const QList<model::MediaFile> &files, bool asFile)
{
    m_previewFiles = files.mid(0, kMaxPreviewFiles);
    m_previewAsFile = asFile;
    setPreviewCaption(QString());
    emit previewChanged();
}

// Leaves the file mode alone; openMediaPreview sets it anew for the next batch.
void MediaSendState::cancelPreview()
{
    m_previewFiles.clear();
    setPreviewCaption(QString());
    emit previewChanged();
}

// An open preview is joined and keeps its mode; otherwise the batch is judged by addPendingFiles.
void MediaSendState::addLocalFiles(const QStringList &paths, bool mediaOnly)
{
    QList<model::MediaFile> files;
    for (const QString &path : paths)
        files.push_back(intake::fromLocalFile(path, mediaOnly, false));
    if (previewOpen())
        addToPreview(files);
    else
        addPendingFiles(files);
}

void MediaSendState::addLocalUrls(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    if (!paths.isEmpty())
        addLocalFiles(paths);
}

// A known size decides, and the held bytes count only when there is none. Exactly 134217728 bytes
// still passes. A file with neither size nor bytes passes too, which is why processOne checks the
// size on disk before reading.
bool MediaSendState::isOversize(const model::MediaFile &file)
{
    if (file.size > 0)
        return file.size > kSizeLimitBytes;
    return file.bytes && file.bytes->size() > kSizeLimitBytes;
}

void MediaSendState::toastOversize(const QList<model::MediaFile> &files)
{
    if (files.isEmpty())
        return;
    if (files.size() == 1)
        m_ctx.showToast(files.front().name + l10n::tr(QStringLiteral(" — больше 128 МБ, такой файл нельзя отправить")));
    else
        m_ctx.showToast(
            QString::number(files.size()) + l10n::tr(QStringLiteral(" файла больше 128 МБ — их не отправили")));
}

// The order of the tests decides for mixed batches: a photo with an mp4 gives "upload_video", a
// photo with a song "upload_audio", a photo with a PDF "upload_document". An empty list falls
// through to "upload_document".
QString MediaSendState::chatActionFor(const QList<model::MediaFile> &files, bool asFiles)
{
    if (asFiles)
        return QStringLiteral("upload_document");
    if (!files.isEmpty() && std::all_of(files.begin(), files.end(), [](const auto &f) { return f.isImage; }))
        return QStringLiteral("upload_photo");
    if (std::any_of(
            files.begin(), files.end(), [](const auto &f) { return !f.isImage && intake::isVideoExt(f.ext()); }))
        return QStringLiteral("upload_video");
    if (std::any_of(files.begin(), files.end(), [](const auto &f) { return intake::isAudioFile(f); }))
        return QStringLiteral("upload_audio");
    return QStringLiteral("upload_document");
}

void MediaSendState::send()
{
    detach(sendPreview());
}

// Shows the message at once and hands its files to uploadAndSendMedia. When nothing may be sent,
// or each file is too large, it returns before cancelPreview and the preview stays as it is.
QCoro::Task<> MediaSendState::sendPreview()
{
    if (m_previewFiles.isEmpty())
        co_return;
    const QString chatId = m_chats.active();
    if (chatId.isEmpty() || rejectIfCannotPost(m_ctx, m_chats, chatId))
        co_return;
    m_composer.promoteDraftChat();
    // Caption and mode are copied out here because cancelPreview clears the caption below, and the
    // mode may change during the upload.
    const QString caption = m_previewCaption.trimmed();
    const bool asFiles = m_previewAsFile;
    QList<model::MediaFile> kept;
    QList<model::MediaFile> over;
    for (const auto &f : m_previewFiles)
        (isOversize(f) ? over : kept).push_back(f);
    toastOversize(over);
    if (kept.isEmpty())
        co_return;

    QList<model::MediaFile> local;
    // These copies, with their kind worked out, are what the chat shows while uploading; the
    // untouched files in kept go to the upload, which decides the kind again from the bytes.
    for (const auto &f : kept) {
        model::MediaFile copy = f;
        // A song stays a song on the file route too: the other side shows it with its player.
        QString kind = intake::isAudioFile(f) ? QStringLiteral("audio")
            : asFiles                         ? QStringLiteral("file")
            : f.isImage                       ? QStringLiteral("photo")
            : intake::isVideoExt(f.ext())     ? QStringLiteral("video")
                                              : f.kind;
        copy.kind = model::inferredAttachmentKind(kind, f.mime, f.name, f.url);
        local.push_back(std::move(copy));
    }
    auto message = std::make_shared<model::Message>();
    message->out = true;
    if (!caption.isEmpty())
        message->text = caption;
    message->time = m_ctx.nowTime();
    message->date = m_ctx.nowDate();
    message->timeUnix = m_ctx.nowUnix();
    const std::optional<model::ReplyQuote> reply = m_composer.replyTo();
    message->reply = reply;
    message->media = local;
    message->setUploadStatus(QStringLiteral("uploading"));
    message->setUploadProgress(0);
    m_msgs.append(chatId, message);
    m_ctx.bumpMsgs();

    auto cancel = std::make_shared<UploadCancel>();
    // From here uploading() is true for this message, until the entry is removed on success,
    // failure or cancel.
    m_cancels.insert(message.get(), cancel);
    cancelPreview();
    m_composer.setReplyTo(std::nullopt);
    // A video reads as one, as the message it becomes reads on the other side.
    const bool videos = !asFiles && std::all_of(local.cbegin(), local.cend(), [](const model::MediaFile &f) {
        return f.kind == QLatin1String("video");
    });
    // The file mode is tested first, and the video label needs videos only: a video with a photo
    // reads as "📷 Фото".
    m_chatList.bumpPreview(chatId,
        asFiles      ? QStringLiteral("📎 Файл")
            : videos ? QStringLiteral("📹 Видео")
                     : QStringLiteral("📷 Фото"));
    emit uploadsChanged();
    co_await uploadAndSendMedia(chatId, message, kept, caption, reply, asFiles, cancel);
}

// Runs one upload from start to stored message, for a first send and for a retry. The arguments
// are taken by value because the coroutine must own them across its waits.
QCoro::Task<> MediaSendState::uploadAndSendMedia(QString chatId, MessagePtr message, QList<model::MediaFile> files,
    QString caption, std::optional<model::ReplyQuote> reply, bool asFiles, std::shared_ptr<UploadCancel> cancel)
{
    QPointer self(this);
    QList<model::MediaFile> over;
    QList<model::MediaFile> keep;
    for (const auto &f : files)
        (isOversize(f) ? over : keep).push_back(f);
    // sendPreview has filtered already, but a retry passes the message's media as they are. The
    // same test is applied to the message, so media[j] still belongs to files[j]. If nothing is
    // left, the message itself is removed.
    if (!over.isEmpty()) {
        toastOversize(over);
        files = keep;
        message->media.removeIf([](const model::MediaFile &f) { return isOversize(f); });
        if (files.isEmpty()) {
            m_cancels.remove(message.get());
            m_msgs.removeRecord(chatId, message.get());
            m_ctx.bumpMsgs();
            emit uploadsChanged();
            co_return;
        }
        changed(chatId, message);
    }

    auto run = std::make_shared<Run>();
    run->chatId = chatId;
    run->message = message;
    run->files = files;
    run->asFiles = asFiles;
    run->cancel = cancel;
    run->session = m_session;
    const int n = int(files.size());
    run->results.resize(std::size_t(n));
    run->fractions.assign(std::size_t(n), 0.0);
    for (int j = 0; j < n; ++j)
        run->gates.push_back(std::make_shared<Gate>());

    m_composer.startChatAction(chatActionFor(files, asFiles), chatId);
    // Every file's step runs at once (the gates keep preparation in order); the run goes on when all have ended.
    run->remaining = n;
    auto allDone = run->allDone;
    // The counter was set to the full number first because a step may end without waiting: with
    // three such steps it goes 3, 2, 1, 0 and opens allDone only at the last. Counting up inside
    // the loop would open it after the first.
    for (int j = 0; j < n; ++j)
        detach(processOne(run, j));
    co_await allDone->future;
    // The pointer is tested before m_session is read, since this object may be gone after a wait.
    if (!self || run->session != m_session)
        co_return;
    m_composer.stopChatAction();

    // markFailed has already set the status and dropped the token from m_cancels. It also cancels
    // the token, so this test has to come before the one for a cancel.
    if (run->failed)
        co_return;
    if (cancel->cancelled()) {
        m_cancels.remove(message.get());
        co_return;
    }
    // Catches a step that ended without a result and without calling markFailed, such as one whose
    // upload threw.
    const bool complete
        = std::all_of(run->results.begin(), run->results.end(), [](const auto &r) { return r.has_value(); });
    if (!complete) {
        markFailed(*run);
        co_return;
    }
    m_cancels.remove(message.get());
    message->setUploadStatus(QStringLiteral("done"));
    message->setUploadProgress(1);
    message->setUploadFileProgress(QList<double>(n, 1.0));
    changed(chatId, message);

    if (!m_backend)
        co_return;
    SendPartsSpec parts;
    QList<model::MediaFile> uploaded;
    // The check above guarantees a value in each entry. The order is that of the files, whichever
    // upload finished first.
    for (const auto &r : run->results)
        uploaded.push_back(*r);
    parts.media = uploaded;
    parts.reply = reply;
    QStringList uploadedUrls;
    for (const auto &file : uploaded)
        uploadedUrls.push_back(file.url.value_or(QString()));
    // Registered before sending, because the stream can bring the message back before the answer
    // arrives.
    m_composer.expectMediaCopy(chatId, message, uploadedUrls);
    auto answer = co_await m_backend->sendParts(chatId, caption, std::move(parts));
    if (!self || run->session != m_session)
        co_return;
    m_composer.forgetMediaCopy(message);
    // Read before the answer's id is assigned below, so an id found here did not come from this
    // answer.
    const bool confirmedByStream = message->id && !message->id->isEmpty();
    if (!answer.ok() || !answer.value->id || answer.value->id->isEmpty()) {
        // The stream's copy already showed the message stored: only the answer was lost.
        if (confirmedByStream) {
            changed(chatId, message);
            co_return;
        }
        // Every file is stored but the message is not: it is shown failed, and a retry uploads and sends again.
        message->setUploadStatus(QStringLiteral("failed"));
        changed(chatId, message);
        m_ctx.showToast(l10n::tr(QStringLiteral("Невозможно отправить сообщение")));
        co_return;
    }
    const model::Message &stored = *answer.value;
    // Differing ids mean that another record holds the stored message, so the local one is dropped
    // to avoid showing it twice. When the ids are equal, the stream's copy was matched to this
    // record and the merge below goes on.
    if (message->id != stored.id && m_msgs.containsId(chatId, *stored.id)) {
        // The stream brought the stored message first: it stands for this one.
        m_msgs.removeRecord(chatId, message.get());
        m_ctx.bumpMsgs();
        emit uploadsChanged();
        co_return;
    }
    message->id = stored.id;
    // Zero counts as not given, so the local values stay.
    if (stored.seq > 0)
        message->seq = stored.seq;
    if (stored.timeUnix > 0)
        message->timeUnix = stored.timeUnix;
    // Pairs files by position up to the shorter list; an entry without an address keeps the
    // uploaded one, and a missing poster does not erase ours.
    for (qsizetype k = 0; k < message->media.size() && k < stored.media.size(); ++k) {
        const auto &remote = stored.media[k];
        if (!remote.url || remote.url->isEmpty())
            continue;
        model::MediaFile &mine = message->media[k];
        mine.url = remote.url;
        if (remote.poster)
            mine.poster = remote.poster;
    }
    changed(chatId, message);
}

// Takes file j through its turn at the gate, reading, preparation, upload and the recording of its
// result. After each wait that precedes a use of the state, it checks that the object and the
// session are still there.
QCoro::Task<> MediaSendState::processOne(std::shared_ptr<Run> run, int j)
{
    QPointer self(this);
    // However the step ends, the run learns it.
    struct Ended
    {
        std::shared_ptr<Run> run;
        // Runs on each co_return and also when an exception leaves the coroutine; without it the
        // sending coroutine would wait forever.
        ~Ended()
        {
            if (--run->remaining == 0)
                run->allDone->open();
        }
    } ended{run};
    const model::MediaFile file = run->files[j];
    Gate &mine = *run->gates[std::size_t(j)];
    QByteArray upload;
    QString ext;
    QString duration;
    // Started during preparation and awaited after the video's own upload, so that the two can
    // overlap.
    std::optional<QCoro::Task<services::Result<QString>>> posterUpload;
    bool image = !run->asFiles && file.isImage;
    bool video = !run->asFiles && !file.isImage && intake::isVideoExt(file.ext());
    qint64 w = file.w;
    qint64 h = file.h;
    bool threw = false;
    try {
        // Waits for the previous file's preparation, not its upload: file 1 is prepared while file
        // 0 is still being sent. Each return inside this block therefore opens its own gate first,
        // or the later files would never start.
        if (j > 0)
            co_await run->gates[std::size_t(j - 1)]->future;
        if (!self || run->session != m_session) {
            mine.open();
            co_return;
        }
        std::optional<QByteArray> bytes = file.bytes;
        if ((!bytes || bytes->isEmpty()) && file.path && !file.path->isEmpty() && !run->stopped()) {
            // Read only now, one file at a time: large files are never all held before their turn.
            QFile f(*file.path);
            // The limit is applied to the real size on disk. A file that is too large or cannot be
            // opened leaves bytes empty and fails below.
            if (f.open(QIODevice::ReadOnly) && f.size() <= kSizeLimitBytes)
                bytes = f.readAll();
        }
        // Must precede the test for empty bytes: a stopped run skips the read, and that must not
        // count as a failed file.
        if (run->stopped()) {
            mine.open();
            co_return;
        }
        if (!bytes || bytes->isEmpty()) {
            markFailed(*run);
            mine.open();
            co_return;
        }
        // Replaces the first guess now that the content can be looked at. An image wins over a
        // video extension; in file mode both flags stay false and the bytes go out unchanged.
        if (!run->asFiles) {
            image = file.isImage || intake::looksLikeImage(bytes->left(intake::kSniffBytes), file.mime, file.name);
            video = !image
                && (intake::isVideoExt(file.ext())
                    || file.mime.value_or(QString()).startsWith(QLatin1String("video/")));
        }
        MediaBackend *backend = m_backend;
        if (!backend) {
            markFailed(*run);
            mine.open();
            co_return;
        }
        if (image) {
            const PreparedImage prepared = co_await backend->compressImage(*bytes);
            if (!self || run->session != m_session) {
                mine.open();
                co_return;
            }
            upload = prepared.bytes;
            // Without a reported width the file's own dimensions are kept.
            if (prepared.width > 0) {
                w = prepared.width;
                h = prepared.height;
            }
            ext = QStringLiteral("jpg");
        } else if (video) {
            const PreparedVideo prepared = co_await backend->prepareVideo(*bytes, extOf(file.name));
            if (!self || run->session != m_session) {
                mine.open();
                co_return;
            }
            upload = prepared.bytes;
            if (prepared.width > 0) {
                w = prepared.width;
                h = prepared.height;
            }
            duration = prepared.duration;
            // The message is shared and may have changed during the wait, so the index is checked
            // again. The poster and duration are shown now, before the upload starts.
            if (j < run->message->media.size()) {
                model::MediaFile &entry = run->message->media[j];
                entry.kind = QStringLiteral("video");
                entry.posterBytes = prepared.poster;
                entry.dur = prepared.duration;
                if (w >= 1 && h >= 1) {
                    entry.w = w;
                    entry.h = h;
                }
                changed(run->chatId, run->message);
            }
            // The empty progress callback keeps the poster out of the file's fraction.
            if (prepared.poster && !run->cancel->cancelled())
                posterUpload = backend->upload(*prepared.poster, run->cancel, QStringLiteral("jpg"), [](double) {});
            ext = QStringLiteral("mp4");
        } else {
            upload = *bytes;
            ext = intake::uploadExtFor(file);
        }
        if (j < run->message->media.size() && w > 0 && h > 0) {
            run->message->media[j].w = w;
            run->message->media[j].h = h;
            changed(run->chatId, run->message);
        }
    } catch (const std::exception &) {
        threw = true;
    }
    // Opened before the upload begins, for success and for a caught exception alike; this is what
    // lets the next file prepare meanwhile.
    mine.open();
    if (threw) {
        markFailed(*run);
        co_return;
    }
    if (run->stopped())
        co_return;

    // Named before the wait: a closure made inside an awaited call's arguments is destroyed twice by g++ 12.
    std::function<void(double)> onProgress = [self, run, j](double fraction) {
        // The closure holds the run itself but only a guarded pointer to this object, so a late
        // report after destruction does nothing.
        if (!self)
            return;
        run->fractions[std::size_t(j)] = fraction;
        self->pushProgress(*run);
    };
    std::shared_ptr<UploadCancel> cancel = run->cancel;
    auto result = co_await m_backend->upload(upload, cancel, ext, onProgress);
    std::optional<QString> posterPath;
    // Awaited before the main result is examined, so a failed video upload does not leave the
    // poster's upload running behind an ended step.
    if (posterUpload) {
        auto poster = co_await std::move(*posterUpload);
        if (poster.ok())
            posterPath = *poster.value; // a failed poster only leaves the video without one
    }
    if (!self || run->session != m_session || run->stopped())
        co_return;
    if (!result.ok() || result.value->isEmpty()) {
        markFailed(*run);
        co_return;
    }
    // In file mode both flags are false, which leaves "audio" or "file": a PNG sent as a document
    // is stored as "file".
    const QString kind = video      ? QStringLiteral("video")
        : image                     ? QStringLiteral("photo")
        : intake::isAudioFile(file) ? QStringLiteral("audio")
                                    : QStringLiteral("file");
    run->fractions[std::size_t(j)] = 1.0;
    model::MediaFile stored = file;
    // Only this copy loses its bytes; the message's entry keeps its own, which a retry may need.
    stored.bytes.reset();
    stored.url = *result.value;
    stored.kind = kind;
    stored.w = w;
    stored.h = h;
    stored.poster = posterPath;
    stored.dur = duration;
    stored.mime = file.mime && !file.mime->isEmpty() ? file.mime : intake::inferredAudioMime(file.name);
    // A known size stays even if preparation changed the content: a photo of 5000000 bytes
    // compressed to 400000 keeps 5000000. Only an unknown size takes the uploaded length.
    stored.size = file.size >= 1 ? file.size : upload.size();
    run->results[std::size_t(j)] = stored;
    if (j < run->message->media.size()) {
        model::MediaFile &entry = run->message->media[j];
        entry.url = *result.value;
        entry.poster = posterPath;
        entry.kind = kind;
    }
    pushProgress(*run);
}

// The total is the plain mean, whatever the file sizes: fractions 1.0, 0.5 and 0.0 give 0.5. After
// a failure or cancel nothing is written, so late reports do not touch the message.
void MediaSendState::pushProgress(Run &run)
{
    if (run.stopped())
        return;
    double sum = 0;
    for (const double f : run.fractions)
        sum += f;
    run.message->setUploadProgress(run.fractions.empty() ? 0 : sum / double(run.fractions.size()));
    run.message->setUploadFileProgress(QList<double>(run.fractions.begin(), run.fractions.end()));
    changed(run.chatId, run.message);
}

// The first failure ends the whole run: cancelling the shared token stops the other files, and
// their own failures then return at the top.
void MediaSendState::markFailed(Run &run)
{
    if (run.failed)
        return;
    // Set before the cancel, so that whatever the cancel sets off already finds the run stopped.
    run.failed = true;
    run.cancel->cancel();
    m_cancels.remove(run.message.get());
    run.message->setUploadStatus(QStringLiteral("failed"));
    changed(run.chatId, run.message);
}

// Call after each edit of a message in the store: it refreshes the record, bumps the message
// counter and notifies those watching uploads.
void MediaSendState::changed(const QString &chatId, const MessagePtr &message)
{
    m_msgs.refresh(chatId, message.get());
    m_ctx.bumpMsgs();
    emit uploadsChanged();
}

// Searches the chats' lists for this very object, not an equal one; an empty answer means no list
// holds it.
QString MediaSendState::chatOf(const MessagePtr &message) const
{
    for (const QString &chatId : m_msgs.chatIds()) {
        const MessageList *list = m_msgs.list(chatId);
        if (list && std::find(list->begin(), list->end(), message) != list->end())
            return chatId;
    }
    return {};
}

MessagePtr MediaSendState::messageAt(const QString &chatId, int index) const
{
    const MessageList *list = m_msgs.list(chatId);
    if (!list || index < 0 || std::size_t(index) >= list->size())
        return nullptr;
    return (*list)[std::size_t(index)];
}

// Accepts only a "failed" message. Setting "uploading" before the first wait makes a second call
// during the run return at once.
QCoro::Task<> MediaSendState::retryUpload(MessagePtr message)
{
    if (!message || message->uploadStatus() != QLatin1String("failed"))
        co_return;
    const QString chatId = chatOf(message);
    if (chatId.isEmpty())
        co_return;
    const QList<model::MediaFile> files = message->media;
    const bool asFiles = std::any_of(
        files.begin(), files.end(), [](const auto &f) { return f.isImage && f.kind == QLatin1String("file"); });
    const QString caption = message->text.value_or(QString());
    // A new token is needed because a failure or cancel has cancelled the earlier one, and with it
    // the new run would count as stopped from the start.
    auto cancel = std::make_shared<UploadCancel>();
    m_cancels.insert(message.get(), cancel);
    message->setUploadStatus(QStringLiteral("uploading"));
    message->setUploadProgress(0);
    changed(chatId, message);
    co_await uploadAndSendMedia(chatId, message, files, caption, message->reply, asFiles, cancel);
}

// The steps are not interrupted here; they find the token cancelled at their next check. The
// message stays in the chat as "failed".
void MediaSendState::cancelUpload(const MessagePtr &message)
{
    if (!message)
        return;
    // take() removes the entry and gives null when no upload is in progress, so uploading() is
    // false before the change is announced.
    if (auto cancel = m_cancels.take(message.get()))
        cancel->cancel();
    message->setUploadStatus(QStringLiteral("failed"));
    const QString chatId = chatOf(message);
    if (!chatId.isEmpty())
        changed(chatId, message);
    else
        emit uploadsChanged();
}

// The index is resolved once, up front; the coroutine then holds the message, so later shifts in
// the list do not matter.
void MediaSendState::retryUploadOf(const QString &chatId, int index)
{
    if (MessagePtr message = messageAt(chatId, index))
        detach(retryUpload(message));
}

void MediaSendState::cancelUploadOf(const QString &chatId, int index)
{
    cancelUpload(messageAt(chatId, index));
}

void MediaSendState::clearSession()
{
    // Raised before the tokens are cancelled, so that coroutines woken by the cancel see the new
    // number and leave without touching the old messages.
    ++m_session;
    for (const auto &cancel : std::as_const(m_cancels))
        cancel->cancel();
    m_cancels.clear();
    m_previewFiles.clear();
    m_previewCaption.clear();
    emit previewChanged();
}

} // namespace state
