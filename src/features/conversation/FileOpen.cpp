/*
 * Opens a message's file with the desktop's handler. openMessageFile() first settles whether the
 * file can be opened and where it lies; a local one goes straight to the opener. Otherwise
 * mediaBytes() supplies the content, writeDownload() stores it on a worker thread under a name
 * from downloadPath(), and the copy is opened. The coroutine gives up control at both of these
 * steps, so it checks after each that the app still exists before touching it.
 */
#include "features/conversation/FileOpen.h"

#include "features/conversation/MediaTileRules.h"
#include "state/AppState.h"
#include "state/media/ViewerState.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace conversation {

namespace {

bool filled(const std::optional<QString> &s)
{
    return s && !s->isEmpty();
}

bool sameBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // Comparing sizes first spares reading and hashing a file that can't match. A file that can't
    // be opened counts as different, so downloadPath() moves on to another name.
    if (f.size() != bytes.size() || !f.open(QIODevice::ReadOnly))
        return false;
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
        == QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// Writes the download off the window's thread; the path written, or empty when the folder or file refused.
QString writeDownload(const QString &folder, const QString &name, const QByteArray &bytes)
{
    if (!QDir().mkpath(folder))
        return {};
    const QString path = downloadPath(folder, name, bytes);
    if (QFileInfo::exists(path))
        return path; // the same bytes are already there
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a short write or a
    // full disk leaves no half-written download under the final name.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return {};
    return path;
}

// The desktop's handler for the file's type; a platform without services of its own (the offscreen one, a bare
// window manager) says no, and then the XDG opener is asked directly.
bool openOnDesktop(const QUrl &url)
{
    if (QDesktopServices::openUrl(url))
        return true;
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // True here means only that the opener was started, not that it found a program for the file.
    return !xdgOpen.isEmpty()
        && QProcess::startDetached(xdgOpen, {url.isLocalFile() ? url.toLocalFile() : url.toString()});
}

} // namespace

QCoro::Task<std::optional<QByteArray>> mediaBytes(const state::MediaAddresses *addresses, model::MediaFile file)
{
    if (file.bytes)
        co_return *file.bytes;
    if (!filled(file.url) || !addresses)
        co_return std::nullopt;
    // A freshly signed address, fetched only from the service host.
    const QUrl base(addresses->absoluteUploadUrl(QStringLiteral("/")));
    const QString url = co_await addresses->playableMediaUrl(*file.url);
    const QUrl target(url, QUrl::StrictMode);
    // The signed address must be https, match the scheme-independent host and port of the
    // service's own base address and carry no user name or password; otherwise nothing is fetched.
    if (!target.isValid() || target.scheme() != QLatin1String("https") || target.host().isEmpty()
        || target.host() != base.host() || target.port() != base.port() || !target.userInfo().isEmpty())
        co_return std::nullopt;
    auto fetched = co_await addresses->fileBytes(url);
    co_return fetched;
}

QString safeFileName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            out += QLatin1Char('_');
        else
            out += c;
    }
    out = out.trimmed();
    // Dots go after the trim, so "../a.txt" becomes ".._a.txt" and then "_a.txt", and "..." ends
    // up empty and falls back to "file".
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    if (out.size() > 120) {
        // Keep the extension when it is short.
        const qsizetype dot = out.lastIndexOf(QLatin1Char('.'));
        // An extension counts as short up to 10 characters with its dot. A 130-character name
        // ending in ".pdf" keeps its first 116 characters plus ".pdf", 120 in all.
        const QString ext = dot > 0 && out.size() - dot <= 10 ? out.mid(dot) : QString();
        out = out.left(120 - ext.size()) + ext;
    }
    return out.trimmed().isEmpty() ? QStringLiteral("file") : out;
}

QString downloadPath(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString safe = safeFileName(name);
    const QDir dir(folder);
    // Only the last dot splits the name: "a.tar.gz" gives "a.tar (2).gz". Without a dot the number
    // goes at the end.
    const qsizetype dot = safe.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? safe.left(dot) : safe;
    const QString ext = dot > 0 ? safe.mid(dot) : QString();
    for (int n = 1; n < 1000; ++n) {
        // One arg() call with all three strings fills the places in a single pass, so a "%2"
        // inside the file's own name stays as it is.
        const QString path
            = dir.filePath(n == 1 ? safe : QStringLiteral("%1 (%2)%3").arg(stem, QString::number(n), ext));
        if (!QFileInfo::exists(path) || sameBytes(path, bytes))
            return path;
    }
    // After 999 taken names the current time in milliseconds stands in for the number.
    return dir.filePath(
        stem + QStringLiteral(" (") + QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char(')') + ext);
}

QCoro::Task<> openMessageFile(state::AppState *app, model::MediaFile file, bool uploading, FileOpener open)
{
    if (!app)
        co_return;
    // The app can be destroyed while the coroutine waits, and this pointer then turns null; the
    // raw one would not.
    QPointer<state::AppState> self(app);
    const state::MediaAddresses *addresses = app->viewer()->addresses();
    // Without an address service the url is passed on unchanged, and mediaBytes() can then supply
    // only bytes already held in memory.
    const OpenFileTarget target = openFileTarget(file, uploading,
        [addresses](const QString &url) { return addresses ? addresses->absoluteUploadUrl(url) : url; });
    if (target.kind != OpenFileTarget::Kind::Open) {
        app->showToast(openFileToast(target.kind));
        co_return;
    }
    if (!open)
        open = openOnDesktop;
    QUrl local(target.address);
    if (!local.isLocalFile()) {
        // A file of the service: a desktop handler given its address would open a browser, so the file is
        // downloaded first, as a browser would, and its copy opened.
        const std::optional<QByteArray> bytes = co_await mediaBytes(addresses, file);
        if (!self)
            co_return;
        if (!bytes) {
            app->showToast(openFileToast(OpenFileTarget::Kind::Unparsable));
            co_return;
        }
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        // A file without a name takes the last path segment of its address; if that is empty too,
        // safeFileName() makes it "file".
        const QString name = file.name.isEmpty() ? QUrl(target.address).fileName() : file.name;
        // The worker gets its own copies of the folder, name and bytes, so it doesn't rely on the
        // app outliving the write.
        const QString written = co_await QtConcurrent::run(writeDownload, folder, name, *bytes);
        if (!self)
            co_return;
        if (written.isEmpty()) {
            app->showToast(openFileToast(OpenFileTarget::Kind::Unparsable));
            co_return;
        }
        local = QUrl::fromLocalFile(written);
    }
    if (!open(local))
        app->showToast(openFileToast(OpenFileTarget::Kind::Unparsable));
}

} // namespace conversation
