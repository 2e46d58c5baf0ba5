/*
 * Turns a loosely typed now-playing map into an activity with absolute start and end times. poll()
 * reads the source, mapSnapshot() checks and converts the map, and steady() compares the result
 * with m_last so that small timing differences do not look like a change to ActivityService.
 * Malformed values are signalled inside the file by an exception that mapSnapshot() turns into
 * "none".
 */
#include "services/activity/MediaActivityProvider.h"

#include "services/activity/MprisNowPlaying.h"
#include "services/activity/NowPlayingChannel.h"
#include "util/Clock.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <cstdlib>
#include <exception>

namespace services {

namespace {

// Not derived from std::exception, so the handler in poll() would not catch it; mapSnapshot() has
// to, and does.
struct BadValue
{ };

// A text member; missing or null gives empty, any other type fails the snapshot.
QString text(const QVariantMap &map, const char *key)
{
    const auto it = map.constFind(QLatin1String(key));
    if (it == map.constEnd() || it->isNull())
        return {};
    if (it->typeId() != QMetaType::QString)
        throw BadValue{};
    return it->toString();
}

// A whole number; missing or null gives 0. A double is cut toward zero, so 1999.7 gives 1999, and
// a type that is not numeric fails the snapshot.
qint64 integer(const QVariantMap &map, const char *key)
{
    const auto it = map.constFind(QLatin1String(key));
    if (it == map.constEnd() || it->isNull())
        return 0;
    switch (it->typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return it->toLongLong();
    case QMetaType::Double: {
        const double d = it->toDouble();
        // Converting a NaN, an infinity or a double outside the range of qint64 is undefined, so
        // these are turned away before the cast.
        if (!std::isfinite(d) || std::abs(d) > 9.0e15)
            throw BadValue{};
        return qint64(std::trunc(d));
    }
    default:
        throw BadValue{};
    }
}

// Unlike text() and integer(), this does not throw: a missing member or one of another type, such
// as the number 1, counts as false.
bool isTrue(const QVariantMap &map, const char *key)
{
    const auto it = map.constFind(QLatin1String(key));
    return it != map.constEnd() && it->typeId() == QMetaType::Bool && it->toBool();
}

} // namespace

MediaActivityProvider::MediaActivityProvider(std::function<bool()> enabled, NowPlayingSource source, util::Clock &clock)
    : m_enabled(std::move(enabled))
    , m_source(std::move(source))
    , m_clock(clock)
{ }

std::shared_ptr<MediaActivityProvider> MediaActivityProvider::forMpris(
    std::function<bool()> enabled, util::Clock &clock)
{
    // The channel lives as long as the provider's source and every read it started.
    auto channel = std::make_shared<NowPlayingChannel>();
    return std::make_shared<MediaActivityProvider>(
        std::move(enabled), [channel] { return NowPlayingChannel::poll(channel); }, clock);
}

QCoro::Task<std::optional<model::Activity>> MediaActivityProvider::poll()
{
    // Leaving here, or after a failed read below, keeps m_last, so the same play can still match
    // its earlier start at the next successful poll.
    if (!m_enabled || !m_enabled() || !m_source)
        co_return std::nullopt;
    std::optional<QVariantMap> reply;
    try {
        reply = co_await m_source();
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
    auto activity = steady(mapSnapshot(reply, m_clock.nowMs()), m_last);
    // Stored even when it is none: after a pause the next play has nothing to match and takes a
    // fresh start.
    m_last = activity;
    co_return activity;
}

std::optional<model::Activity> MediaActivityProvider::steady(
    std::optional<model::Activity> now, const std::optional<model::Activity> &before)
{
    // The start is worked out from the player's position at each poll, so it wanders by the poll's own delay:
    // the same play keeps the start it had, and only a seek or a new track moves it.
    if (now && before && now->kind == before->kind && now->app == before->app && now->title == before->title
        && now->artist == before->artist && now->details == before->details
        && std::abs(now->startedAt - before->startedAt) <= kStartSlackMs) {
        // With a kept start of 10000, a new one of 10400 becomes 10000 again, while 12000 stands
        // as a seek. The comparison is with the kept start, so small shifts in one direction add
        // up until they pass the slack.
        now->startedAt = before->startedAt;
        now->endsAt = before->endsAt;
    }
    return now;
}

std::optional<model::Activity> MediaActivityProvider::mapSnapshot(const std::optional<QVariantMap> &reply, qint64 nowMs)
{
    if (!reply || !isTrue(*reply, "active") || !isTrue(*reply, "playing"))
        return std::nullopt;
    try {
        const QVariantMap &r = *reply;
        model::Activity a;
        a.title = text(r, "title");
        if (a.title.isEmpty())
            return std::nullopt;
        const QString appId = text(r, "appId");
        const bool spotify = appId.toLower().contains(QLatin1String("spotify"));
        a.kind
            = text(r, "mediaType") == QLatin1String("video") ? QStringLiteral("watching") : QStringLiteral("listening");
        a.artist = text(r, "artist");
        a.details = text(r, "album");
        a.art = text(r, "art");
        const qint64 position = integer(r, "positionMs");
        const qint64 duration = integer(r, "durationMs");
        // The snapshot has no track link, so a search for artist and title is built instead: "A"
        // and "B" give "spotify:search:A%20B". Trimming drops the leading space when the artist is
        // empty.
        if (spotify) {
            const QString query = (a.artist + QLatin1Char(' ') + a.title).trimmed();
            a.actionUri
                = QStringLiteral("spotify:search:") + QString::fromLatin1(QUrl::toPercentEncoding(query, "!*'()"));
        }
        a.app = friendlyApp(appId);
        // At nowMs 100000 with position 30000 and duration 180000, the start is 70000 and the end
        // 250000. A duration below 1 leaves the end at 0, meaning unknown.
        a.startedAt = nowMs - position;
        a.endsAt = duration < 1 ? 0 : nowMs - position + duration;
        return a;
    } catch (const BadValue &) {
        return std::nullopt;
    }
}

QString MediaActivityProvider::friendlyApp(const QString &appId)
{
    static const QString kMedia = QStringLiteral("Медиа");
    if (appId.isEmpty())
        return kMedia;
    // Matched as substrings of the lower-cased identifier, first hit wins, so the order matters
    // when an identifier contains two keys. "org.videolan.vlc" gives "VLC".
    static const std::pair<const char *, const char *> kNames[] = {
        {"spotify", "Spotify"},
        {"msedge", "Edge"},
        {"chrome", "Chrome"},
        {"firefox", "Firefox"},
        {"zunemusic", "Groove"},
        {"zunevideo", "Кино и ТВ"},
        {"vlc", "VLC"},
        {"apple", "Apple Music"},
        {"itunes", "iTunes"},
        {"foobar", "foobar2000"},
        {"aimp", "AIMP"},
        {"mpc", "MPC"},
        {"winamp", "Winamp"},
    };
    const QString lower = appId.toLower();
    for (const auto &[key, name] : kNames) {
        if (lower.contains(QLatin1String(key)))
            return QString::fromUtf8(name);
    }
    // With no known name, the part after the last separator is shown: "C:\Apps\Foo.exe" gives
    // "Foo". Dots do not split, and an identifier that ends in a separator falls back to the
    // general name.
    static const QRegularExpression kSeparators(QStringLiteral("[\\\\/!]"));
    QString last = appId.split(kSeparators).last();
    if (last.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        last.chop(4);
    return last.isEmpty() ? kMedia : last;
}

} // namespace services
