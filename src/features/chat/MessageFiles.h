#pragma once

#include "features/conversation/FileOpen.h"
#include "models/MediaFile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace state {
class AppState;
class MediaAddresses;
} // namespace state

namespace chat {

using conversation::mediaBytes;

// Saving a message's files and copying its picture from the message menu. Both run after the menu has closed,
// one file after another, and report only by toasts. The save dialog is the view's: each file's dialog is
// asked for by `saveDialogRequested` and answered by `saveDialogAnswered`, one at a time.
class MessageFiles : public QObject
{
    Q_OBJECT
public:
    // The download of a file; the save dialog (nothing when cancelled, an empty path when writing failed);
    // the clipboard taking a picture (false when it refuses). Unset ports use the window's own.
    using Fetch = std::function<QCoro::Task<std::optional<QByteArray>>(model::MediaFile)>;
    using Save = std::function<QCoro::Task<std::optional<QString>>(QByteArray, QString, QString)>;
    using CopyImage = std::function<bool(const QByteArray &)>;

    explicit MessageFiles(QObject *parent = nullptr);
    ~MessageFiles() override;

    void setApp(state::AppState *app) { m_app = app; }
    void setFetch(Fetch fetch) { m_fetch = std::move(fetch); }
    void setSave(Save save) { m_save = std::move(save); }
    void setCopyImage(CopyImage copy) { m_copyImage = std::move(copy); }

    void downloadFiles(QList<model::MediaFile> files);
    void copyImage(model::MediaFile file);

    // The view's dialog closed: the chosen file, or an empty address when cancelled.
    void saveDialogAnswered(const QUrl &file);
    bool dialogOpen() const { return m_shown; }

signals:
    // Shows the save dialog for one file: its title, the folder it opens in and the suggested file.
    void saveDialogRequested(const QString &title, const QUrl &folder, const QUrl &file);

private:
    struct PendingSave
    {
        QByteArray bytes;
        QString title;
        QString name;
        std::shared_ptr<QPromise<std::optional<QString>>> answer;
    };
    QCoro::Task<> downloadTask(QList<model::MediaFile> files);
    QCoro::Task<> copyImageTask(model::MediaFile file);
    QCoro::Task<std::optional<QByteArray>> bytesOf(model::MediaFile file);
    QCoro::Task<std::optional<QString>> askDialog(QByteArray bytes, QString title, QString name);
    void showNextDialog();
    bool clipboardImage(const QByteArray &bytes);

    QPointer<state::AppState> m_app;
    Fetch m_fetch;
    Save m_save;
    CopyImage m_copyImage;
    std::deque<PendingSave> m_dialogs;
    bool m_shown = false;
};

} // namespace chat
