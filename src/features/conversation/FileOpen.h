#pragma once

#include "models/MediaFile.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace state {
class AppState;
class MediaAddresses;
} // namespace state

namespace conversation {

// The bytes of a media item: those in memory, else a download of a freshly signed address, and only from the
// service's own host. Nothing when there is no address or the download fails.
QCoro::Task<std::optional<QByteArray>> mediaBytes(const state::MediaAddresses *addresses, model::MediaFile file);

// A name a file may be written under: no path separators or control characters, no leading dots, at most
// 120 characters, "file" when nothing is left.
QString safeFileName(const QString &name);

// Where a downloaded document goes in `folder`: its own name, or the first of "name (2).ext", "name (3).ext"...
// that is free or already holds these very bytes (opening the same file twice keeps one copy).
QString downloadPath(const QString &folder, const QString &name, const QByteArray &bytes);

// Opens a file of a message with the system's handler for its type: a file of this device where it lies, a
// file of the service once downloaded into the user's download folder. A refusal or a failure ends in a toast.
// `open` hands the local file to the desktop (when unset: QDesktopServices, else the XDG opener).
using FileOpener = std::function<bool(const QUrl &)>;
QCoro::Task<> openMessageFile(state::AppState *app, model::MediaFile file, bool uploading, FileOpener open = {});

} // namespace conversation
