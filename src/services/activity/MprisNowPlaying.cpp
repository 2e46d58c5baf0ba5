/*
 * Lists the names on the bus, asks the MPRIS players among them for their properties, flattens
 * these into one map per player and picks one, then adds its cover. The play counters and the
 * cached cover carry over from one snapshot() to the next, and snapshot() suspends between reading
 * and writing them, so calls on one object must not overlap; NowPlayingChannel::refresh() sees to
 * that. Cover decoding runs on a pool thread and touches no member.
 */
#include "services/activity/MprisNowPlaying.h"
#include "util/ImageMetadata.h"

#include <QBuffer>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace services {

namespace {

const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");

// The arguments are taken by value so that they live in the coroutine across the wait. An error or
// a time-out comes back as a message of another type, not as an exception, so callers check for
// ReplyMessage.
QCoro::Task<QDBusMessage> call(QDBusConnection bus, QDBusMessage message)
{
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(message, MprisNowPlaying::kCallTimeoutMs));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    co_return watcher->reply();
}

// A map nested in a D-Bus reply arrives still marshalled and has to be demarshalled; a plain map
// is taken as it is.
QVariantMap asMap(const QVariant &value)
{
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

// Takes off one D-Bus variant layer if there is one. An invalid value passes through and later
// reads as empty text or 0.
QVariant unwrap(const QVariant &value)
{
    if (value.canConvert<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

QCoro::Task<std::optional<QVariantMap>> getAll(QDBusConnection bus, QString service, QString interface)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        service, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    message << interface;
    const QDBusMessage reply = co_await call(bus, message);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    QVariantMap out = asMap(reply.arguments().constFirst());
    co_return out;
}

// Artists are a list in MPRIS, which may arrive marshalled or already converted: "A" and "B" give
// "A, B". A player that sends a single string is accepted too.
QString joined(const QVariant &value)
{
    const QVariant v = unwrap(value);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    if (v.canConvert<QDBusArgument>())
        return qdbus_cast<QStringList>(v.value<QDBusArgument>()).join(QStringLiteral(", "));
    return v.toString();
}

bool looksLikeVideo(const QString &url)
{
    static const QStringList kVideo = {QStringLiteral(".mp4"), QStringLiteral(".mkv"), QStringLiteral(".webm"),
        QStringLiteral(".avi"), QStringLiteral(".mov"), QStringLiteral(".m4v")};
    // Only the path counts, so a query after the file name does not hide the extension, and case
    // does not matter. No address means not a video.
    const QString path = QUrl(url).path().toLower();
    for (const QString &ext : kVideo) {
        if (path.endsWith(ext))
            return true;
    }
    return false;
}

} // namespace

QString MprisNowPlaying::coverArt(const QString &path)
{
    // No link is followed and nothing but a regular file is opened (a FIFO or device could block or never end).
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QFile file;
    // On success the file object owns the descriptor and closes it at every return below; on
    // failure it is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    struct stat info = {};
    // Asked of the open descriptor, not the path, so the answer holds for the very file that is
    // read next even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxArtBytes)
        return {};
    // One byte more than allowed is requested, so a file that grew after the size check shows up
    // as too long instead of being cut off silently.
    const QByteArray bytes = file.read(kMaxArtBytes + 1);
    if (bytes.isEmpty() || bytes.size() > kMaxArtBytes)
        return {};
    // Only a picture goes out, and only as this program drew it again: never the file's own bytes.
    QBuffer buffer;
    buffer.setData(util::completePngChunks(bytes));
    QImageReader reader(&buffer);
    reader.setAllocationLimit(64); // MiB: a small file may still claim a huge canvas
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // The longer side becomes 512 and the other follows: 1024 by 512 gives 512 by 256. Smaller
    // pictures are not enlarged.
    if (image.width() > kMaxArtSide || image.height() > kMaxArtSide)
        image = image.scaled(kMaxArtSide, kMaxArtSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray out;
    QBuffer sink(&out);
    sink.open(QIODevice::WriteOnly);
    if (!image.convertToFormat(QImage::Format_RGB32).save(&sink, "JPG", 85))
        return {};
    return QString::fromLatin1(out.toBase64());
}

MprisNowPlaying::MprisNowPlaying(QDBusConnection bus)
    : m_bus(std::move(bus))
{ }

QVariantMap MprisNowPlaying::mapPlayer(const QString &busName, const QVariantMap &player, const QVariantMap &root)
{
    const QVariantMap meta = asMap(unwrap(player.value(QStringLiteral("Metadata"))));
    // Without a desktop entry the identifier is the rest of the bus name:
    // "org.mpris.MediaPlayer2.vlc" gives "vlc". The bus name must therefore start with kPrefix.
    QString appId = unwrap(root.value(QStringLiteral("DesktopEntry"))).toString();
    if (appId.isEmpty())
        appId = busName.mid(kPrefix.size());
    const QString url = unwrap(meta.value(QStringLiteral("xesam:url"))).toString();
    QVariantMap out = emptySnapshot();
    const QString title = unwrap(meta.value(QStringLiteral("xesam:title"))).toString();
    // A player without a title counts as inactive, whatever its playback status.
    out.insert(QStringLiteral("active"), !title.isEmpty());
    out.insert(QStringLiteral("playing"),
        unwrap(player.value(QStringLiteral("PlaybackStatus"))).toString() == QLatin1String("Playing"));
    out.insert(QStringLiteral("appId"), appId);
    out.insert(QStringLiteral("title"), title);
    out.insert(QStringLiteral("artist"), joined(meta.value(QStringLiteral("xesam:artist"))));
    out.insert(QStringLiteral("album"), unwrap(meta.value(QStringLiteral("xesam:album"))).toString());
    out.insert(QStringLiteral("mediaType"), looksLikeVideo(url) ? QStringLiteral("video") : QStringLiteral("music"));
    out.insert(QStringLiteral("art"), QString());
    // MPRIS gives microseconds.
    out.insert(QStringLiteral("positionMs"), unwrap(player.value(QStringLiteral("Position"))).toLongLong() / 1000);
    out.insert(QStringLiteral("durationMs"), unwrap(meta.value(QStringLiteral("mpris:length"))).toLongLong() / 1000);
    // An extra key for snapshot(), which takes it out again before the map is handed on.
    out.insert(QStringLiteral("artUrl"), unwrap(meta.value(QStringLiteral("mpris:artUrl"))).toString());
    return out;
}

QVariantMap MprisNowPlaying::emptySnapshot()
{
    return {{QStringLiteral("active"), false}, {QStringLiteral("appId"), QString()},
        {QStringLiteral("title"), QString()}, {QStringLiteral("artist"), QString()},
        {QStringLiteral("album"), QString()}, {QStringLiteral("mediaType"), QString()},
        {QStringLiteral("art"), QString()}, {QStringLiteral("positionMs"), qint64(0)},
        {QStringLiteral("durationMs"), qint64(0)}, {QStringLiteral("playing"), false}};
}

QCoro::Task<std::optional<QVariantMap>> MprisNowPlaying::snapshot()
{
    if (!m_bus.isConnected())
        co_return std::nullopt;
    const QDBusMessage list = co_await call(m_bus,
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames")));
    // None and the empty snapshot differ for NowPlayingChannel: none keeps its cached snapshot,
    // the empty one replaces it.
    if (list.type() != QDBusMessage::ReplyMessage || list.arguments().isEmpty())
        co_return std::nullopt;
    QStringList names;
    for (const QString &name : list.arguments().constFirst().toStringList())
        if (name.startsWith(kPrefix))
            names << name;
    // A fixed order, so that ties between players are settled the same way at each snapshot.
    names.sort();
    // playerctld first: it answers for the player the user last used.
    if (names.removeOne(kPlayerctld))
        names.prepend(kPlayerctld);

    std::optional<QVariantMap> chosen;
    std::optional<QVariantMap> firstPaused;
    QString chosenName;
    quint64 chosenSince = 0;
    QHash<QString, quint64> playingNow;
    // Raised once per snapshot, so players first seen playing in the same one share a number.
    ++m_playStarts;
    for (const QString &name : std::as_const(names)) {
        const std::optional<QVariantMap> player
            = co_await getAll(m_bus, name, QStringLiteral("org.mpris.MediaPlayer2.Player"));
        if (!player)
            continue;
        const std::optional<QVariantMap> root = co_await getAll(m_bus, name, QStringLiteral("org.mpris.MediaPlayer2"));
        QVariantMap mapped = mapPlayer(name, *player, root.value_or(QVariantMap()));
        const QString status = unwrap(player->value(QStringLiteral("PlaybackStatus"))).toString();
        if (name == kPlayerctld) {
            if (mapped.value(QStringLiteral("title")).toString().isEmpty())
                continue; // no player behind it
            // Being first in the list, playerctld ends the loop before another player is asked.
            // playingNow is then empty, so the start counters are forgotten.
            chosen = std::move(mapped);
            break;
        }
        if (status == QLatin1String("Playing")) {
            // A player already known to be playing keeps its number and a new one gets the current
            // count. If A started at 5 and B at 6, B wins; on equal numbers the name that sorts
            // first stays.
            const quint64 since = m_playingSince.value(name, m_playStarts);
            playingNow.insert(name, since);
            if (!chosen || since > chosenSince) {
                chosen = std::move(mapped);
                chosenName = name;
                chosenSince = since;
            }
        } else if (status == QLatin1String("Paused") && !firstPaused) {
            firstPaused = std::move(mapped);
        }
    }
    // Replaced, not merged: a player that paused or left loses its number and counts as newly
    // started when it plays again.
    m_playingSince = playingNow;
    if (!chosen)
        chosen = std::move(firstPaused);
    if (!chosen) {
        m_coverKey.clear();
        m_art.clear();
        co_return emptySnapshot();
    }
    const QString artUrl = chosen->take(QStringLiteral("artUrl")).toString();
    QString art;
    if (chosen->value(QStringLiteral("active")).toBool()) {
        const QStringList key{chosen->value(QStringLiteral("title")).toString(),
            chosen->value(QStringLiteral("artist")).toString(), artUrl};
        // The local variable hides the method of the same name, hence "this->".
        art = co_await this->art(key, artUrl);
    }
    chosen->insert(QStringLiteral("art"), art);
    co_return chosen;
}

// Only a cover in a local file is read (a player's address is never fetched), once per track.
QCoro::Task<QString> MprisNowPlaying::art(QStringList key, QString artUrl)
{
    // An empty result is cached as well, so an unreadable cover is not tried again while the track
    // stays. The address is part of the key, so a cover named later for the same track is still
    // read.
    if (key == m_coverKey) {
        auto copy = m_art;
        co_return copy;
    }
    const QUrl url(artUrl);
    QString art;
    // Reading and decoding on a pool thread keeps the calling thread free. The key and the cover
    // are stored together after the wait, so m_art always belongs to m_coverKey.
    if (url.isLocalFile())
        art = co_await QtConcurrent::run(&MprisNowPlaying::coverArt, url.toLocalFile());
    m_coverKey = key;
    m_art = art;
    co_return art;
}

} // namespace services
