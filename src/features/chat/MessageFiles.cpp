/*
 * Saves a message's files to disk and puts its picture on the clipboard, as coroutines detached
 * from the call that starts them. Bytes come from the fetch port or through the app's media
 * addresses, then go to the save port or into a queue whose front entry is the one the view's
 * dialog asks about. The view's answer writes the file and finishes that entry's promise, which
 * resumes the waiting task. The download and copy tasks check a QPointer to this object after
 * their waits, before they use its members again.
 */
#include "features/chat/MessageFiles.h"

#include "features/chat/MessageMenuRules.h"
#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/Detach.h"
#include "state/media/ViewerState.h"
#include "storage/AtomicFile.h"
#include "util/ImageMetadata.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>

#include <qcoro/qcorofuture.h>

namespace chat {

MessageFiles::MessageFiles(QObject *parent)
    : QObject(parent)
{ }

MessageFiles::~MessageFiles()
{
    // Waiting saves end as cancelled; their tasks see this object gone and stop.
    for (PendingSave &p : m_dialogs) {
        // The cancelled answer must be added before finish(), or the resumed task would have no
        // result to read from its future.
        p.answer->addResult(std::nullopt);
        p.answer->finish();
    }
}

void MessageFiles::downloadFiles(QList<model::MediaFile> files)
{
    state::detach(downloadTask(std::move(files)), QStringLiteral("MessageMenu"));
}

void MessageFiles::copyImage(model::MediaFile file)
{
    state::detach(copyImageTask(std::move(file)), QStringLiteral("MessageMenu"));
}

QCoro::Task<std::optional<QByteArray>> MessageFiles::bytesOf(model::MediaFile file)
{
    // A fetch port replaces the whole lookup, so the app's addresses are not consulted when it is
    // set.
    if (m_fetch) {
        auto fetched = co_await m_fetch(std::move(file));
        co_return fetched;
    }
    const state::MediaAddresses *addresses = m_app ? m_app->viewer()->addresses() : nullptr;
    auto fetched = co_await mediaBytes(addresses, std::move(file));
    co_return fetched;
}

QCoro::Task<> MessageFiles::downloadTask(QList<model::MediaFile> files)
{
    QPointer self(this);
    int saved = 0;
    int failed = 0;
    // The list is a by-value parameter and lives in the coroutine frame, so these references stay
    // valid across the waits.
    for (const model::MediaFile &file : files) {
        const std::optional<QByteArray> bytes = co_await bytesOf(file);
        if (!self)
            co_return;
        // A failed fetch is counted and the loop moves on, so one bad file does not stop the rest.
        if (!bytes) {
            ++failed;
            continue;
        }
        const QString title = QStringLiteral("Сохранить");
        const QString name = safeFileName(file.name.isEmpty() ? QStringLiteral("file") : file.name);
        std::optional<QString> path;
        if (m_save)
            path = co_await m_save(*bytes, title, name);
        else
            path = co_await askDialog(*bytes, title, name);
        if (!self)
            co_return;
        if (!path)
            continue; // cancelled
        if (path->isEmpty())
            ++failed;
        else
            ++saved;
    }
    if (!m_app)
        co_return;
    // The plural is put together here so that only the fixed phrase is looked up for translation
    // and the number is appended after it. One file saved and one failed gives saved = 1, failed =
    // 1, and saveToast reports the success.
    if (saved > 1)
        m_app->showToast(l10n::tr(QStringLiteral("Сохранено файлов:")) + QLatin1Char(' ') + QString::number(saved));
    else if (const QString toast = saveToast(saved, failed); !toast.isEmpty())
        m_app->showToast(l10n::tr(toast));
}

QCoro::Task<> MessageFiles::copyImageTask(model::MediaFile file)
{
    QPointer self(this);
    const std::optional<QByteArray> bytes = co_await bytesOf(std::move(file));
    if (!self || !m_app)
        co_return;
    const bool copied = bytes && (m_copyImage ? m_copyImage(*bytes) : clipboardImage(*bytes));
    m_app->showToast(
        l10n::tr(copied ? QStringLiteral("Изображение скопировано") : QStringLiteral("Не удалось скопировать")));
}

bool MessageFiles::clipboardImage(const QByteArray &bytes)
{
    // Bytes that do not decode give a null image, and the clipboard then keeps what it held.
    const QImage image = QImage::fromData(util::completePngChunks(bytes));
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (image.isNull() || !clipboard)
        return false;
    clipboard->setImage(image);
    return true;
}

QCoro::Task<std::optional<QString>> MessageFiles::askDialog(QByteArray bytes, QString title, QString name)
{
    auto answer = std::make_shared<QPromise<std::optional<QString>>>();
    answer->start();
    const QFuture<std::optional<QString>> future = answer->future();
    // The promise is shared by this frame and the queue entry, so the entry can be answered after
    // it has left the queue.
    m_dialogs.push_back(PendingSave{std::move(bytes), std::move(title), std::move(name), answer});
    if (!m_shown)
        showNextDialog();
    const std::optional<QString> path = co_await future;
    co_return path;
}

void MessageFiles::showNextDialog()
{
    if (m_dialogs.empty()) {
        m_shown = false;
        return;
    }
    // Set before the signal, so a view that answers from inside its handler is not turned away by
    // the check in saveDialogAnswered. The entry stays at the front until that answer.
    m_shown = true;
    const QDir downloads(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    emit saveDialogRequested(l10n::tr(m_dialogs.front().title), QUrl::fromLocalFile(downloads.path()),
        QUrl::fromLocalFile(downloads.filePath(m_dialogs.front().name)));
}

void MessageFiles::saveDialogAnswered(const QUrl &file)
{
    if (!m_shown || m_dialogs.empty())
        return;
    PendingSave pending = std::move(m_dialogs.front());
    m_dialogs.pop_front();
    std::optional<QString> result;
    if (!file.isEmpty()) {
        // An address that is not a local file leaves the path empty, which the task counts as a
        // failed write. An empty address skips this block, and the result stays nullopt, meaning
        // cancelled.
        const QString path = file.isLocalFile() ? file.toLocalFile() : QString();
        const bool written = !path.isEmpty() && storage::AtomicFile::write(path, pending.bytes).isEmpty();
        result = written ? path : QString();
    }
    // Cleared before the promise finishes, because the resumed task may queue its next file and
    // open that dialog at once. The queued call below then finds m_shown set and does nothing.
    m_shown = false;
    pending.answer->addResult(result);
    pending.answer->finish();
    // The next file's dialog follows once this one's task has counted its answer.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer(this)] {
            if (self && !self->m_shown)
                self->showNextDialog();
        },
        Qt::QueuedConnection);
}

} // namespace chat
