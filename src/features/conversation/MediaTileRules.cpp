/*
 * Decides what message tiles show and do: labels, sizes, file kinds, poll order and which address
 * a file opens with. The functions turn model values into text, numbers or choices and keep no
 * state between calls beyond fixed lists of extensions, so equal input in the same language gives
 * equal output. Some build on each other: blockWidth() filters with albumTile() and measures
 * through albumSizes(), previewDisplayFiles() relies on previewHasMedia(), and
 * pollDisplayOptions() draws its order from pollSeed(). The inline video model and the local
 * pictures take their limits and conditions from here too.
 */
#include "features/conversation/MediaTileRules.h"

#include "l10n/L10n.h"
#include "models/MediaKind.h"
#include "services/SafeUri.h"
#include "services/playback/NowPlaying.h"

#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace conversation {

namespace {

// The name's extension (after its last dot; none for a name ending in a dot) is a video extension.
bool isVideoName(const model::MediaFile &file)
{
    static const QStringList kVideo = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("webm"),
        QStringLiteral("m4v"), QStringLiteral("avi"), QStringLiteral("mkv"), QStringLiteral("3gp"),
        QStringLiteral("mpeg"), QStringLiteral("mpg"), QStringLiteral("wmv"), QStringLiteral("flv"),
        QStringLiteral("ogv"), QStringLiteral("ts")};
    // The list is in lower case, so the extension is lowered before the comparison.
    return kVideo.contains(file.ext().toLower());
}

} // namespace

QString systemLabel(const model::SystemEvent &event)
{
    const QString actor = event.actor.isEmpty() ? l10n::tr(QStringLiteral("Кто-то")) : event.actor;
    if (event.kind == QLatin1String("join"))
        return actor + u' ' + l10n::tr(QStringLiteral("присоединился к группе"));
    if (event.kind == QLatin1String("avatar_change"))
        return actor + u' ' + l10n::tr(QStringLiteral("обновил фото группы"));
    if (event.kind == QLatin1String("name_change")) {
        if (!event.detail.isEmpty())
            return actor + u' ' + l10n::tr(QStringLiteral("изменил название на")) + QStringLiteral(" «") + event.detail
                + QStringLiteral("»");
        return actor + u' ' + l10n::tr(QStringLiteral("изменил название группы"));
    }
    // An event of an unknown kind shows the actor's name alone.
    return actor;
}

bool callIsOutgoing(const model::CallLog &call, bool out, const QString &myUserId)
{
    // A recorded caller outweighs the message's direction. If the own id is unknown, such a call
    // counts as incoming.
    if (!call.callerId.isEmpty())
        return !myUserId.isEmpty() && call.callerId == myUserId;
    return out;
}

bool callMissedLike(const QString &result)
{
    return result == QLatin1String("missed") || result == QLatin1String("busy");
}

QString callTitle(const QString &result, bool outgoing)
{
    if (result == QLatin1String("ended"))
        return l10n::tr(outgoing ? QStringLiteral("Исходящий звонок") : QStringLiteral("Входящий звонок"));
    if (result == QLatin1String("declined"))
        return l10n::tr(outgoing ? QStringLiteral("Вызов отклонён") : QStringLiteral("Отклонённый звонок"));
    if (result == QLatin1String("busy"))
        return l10n::tr(outgoing ? QStringLiteral("Занято") : QStringLiteral("Пропущенный звонок"));
    // Every other result lands here, "missed" and unknown ones included: cancelled for the caller,
    // missed for the one called.
    return l10n::tr(outgoing ? QStringLiteral("Отменённый вызов") : QStringLiteral("Пропущенный звонок"));
}

// Minutes are not split into hours: 3725 seconds give 62 minutes and 5 seconds, while 45 give
// seconds only. The remainder loses its sign, so -5 reads as 5 seconds.
QString fmtCallDur(qint64 seconds)
{
    const qint64 minutes = seconds / 60;
    const qint64 rest = std::abs(seconds % 60);
    const QString sec = l10n::tr(QStringLiteral("сек"));
    if (minutes > 0)
        return QString::number(minutes) + u' ' + l10n::tr(QStringLiteral("мин")) + u' ' + QString::number(rest) + u' '
            + sec;
    return QString::number(rest) + u' ' + sec;
}

QString callSubtitle(const model::CallLog &call, const QString &timeLabel)
{
    QStringList parts;
    if (call.mode == QLatin1String("video"))
        parts << l10n::tr(QStringLiteral("Видео"));
    if (call.result == QLatin1String("ended") && call.dur > 0)
        parts << fmtCallDur(call.dur);
    parts << timeLabel;
    return parts.join(QStringLiteral(" · "));
}

// The width is fixed at 220 and the height follows the aspect within 120 to 280. A 400x100 GIF
// would be 55 high and is raised to 120; a 100x300 one would be 660 and is cut to 280. Unknown
// dimensions count as 4:3, giving 165.
QSizeF gifTileSize(const model::GifData &gif)
{
    const double aspect = gif.width >= 1 && gif.height >= 1 ? double(gif.width) / double(gif.height) : 4.0 / 3.0;
    if (gif.url.isEmpty())
        return {220, 150};
    return {220, std::clamp(220 / aspect, 120.0, 280.0)};
}

bool hasMediaBlock(const model::Message &message)
{
    return message.poll || message.gif || !message.media.isEmpty();
}

// A video is a tile whatever else is known about it, while a photo also needs something that can
// be drawn.
bool albumTile(const model::MediaFile &file)
{
    return file.kind == QLatin1String("video")
        || (model::attachmentShowsAsPhoto(file) && model::hasRenderablePhoto(file));
}

std::vector<AlbumSize> albumSizes(const QList<model::MediaFile> &tiles)
{
    std::vector<AlbumSize> sizes;
    sizes.reserve(std::size_t(tiles.size()));
    for (const auto &f : tiles) {
        if (f.w >= 1 && f.h >= 1)
            sizes.push_back({int(f.w), int(f.h)});
        else if (f.kind == QLatin1String("video"))
            sizes.push_back({16, 9});
        else
            sizes.push_back({1, 1});
    }
    return sizes;
}

double blockWidth(const QList<model::MediaFile> &files, double maxWidth)
{
    QList<model::MediaFile> tiles;
    for (const auto &f : files) {
        if (albumTile(f))
            tiles.push_back(f);
    }
    if (tiles.isEmpty())
        return maxWidth;
    // The album is laid out at full width first. If it comes out too tall, the width shrinks by
    // the same ratio: twice the permitted height gives half the width.
    const double height = albumHeight(layoutAlbum(albumSizes(tiles), maxWidth));
    return height > kAlbumMaxHeight ? maxWidth * kAlbumMaxHeight / height : maxWidth;
}

int uploadPercent(double progress)
{
    return int(std::round(100 * std::clamp(progress, 0.0, 1.0)));
}

// The given file's own size is used when known; otherwise all sizes are added up, negative ones
// counting as zero.
qint64 uploadTotal(const QList<model::MediaFile> &files, const model::MediaFile *file)
{
    if (file && file->size >= 1)
        return file->size;
    qint64 total = 0;
    for (const auto &f : files)
        total += std::max<qint64>(0, f.size);
    return total;
}

// The units change at 1024 and 1048576 bytes: 1023 stays in bytes, 1536 rounds to 2 КБ and 1048576
// becomes 1.0 МБ. Just below that last limit, 1048575 reads as 1024 КБ.
QString fmtUpBytes(qint64 n)
{
    if (n > 1048575)
        return QString::number(double(n) / 1048576.0, 'f', 1) + l10n::tr(QStringLiteral(" МБ"));
    if (n < 1024)
        return QString::number(n) + l10n::tr(QStringLiteral(" Б"));
    return QString::number(qRound64(double(n) / 1024.0)) + l10n::tr(QStringLiteral(" КБ"));
}

QString fileBadge(const model::MediaFile &file)
{
    QString badge = file.ext();
    if (badge.isEmpty() && file.url)
        badge = model::mediaExt(*file.url).toUpper();
    return badge.isEmpty() ? QStringLiteral("ФАЙЛ") : badge;
}

bool musicTile(const model::MediaFile &file, bool hasMessage, bool uploadingOrFailed)
{
    if (!hasMessage || uploadingOrFailed)
        return false;
    static const QStringList music{QStringLiteral("MP3"), QStringLiteral("M4A"), QStringLiteral("AAC"),
        QStringLiteral("FLAC"), QStringLiteral("OGG"), QStringLiteral("OPUS"), QStringLiteral("WAV"),
        QStringLiteral("WMA"), QStringLiteral("AIFF"), QStringLiteral("ALAC")};
    // Either sign is enough: an audio MIME type, or an extension from the list, which is compared
    // in upper case as it stands.
    return file.mime.value_or(QString()).startsWith(QLatin1String("audio/")) || music.contains(file.ext());
}

MusicLines musicLines(
    const model::MediaFile &file, const std::optional<QString> &tagTitle, const std::optional<QString> &tagArtist)
{
    // A tag holding only spaces counts as missing; a tag that is used is shown untrimmed.
    const auto given = [](const std::optional<QString> &text) { return text && !text->trimmed().isEmpty(); };
    MusicLines lines;
    lines.title = given(tagTitle) ? *tagTitle : file.name;
    if (given(tagArtist))
        lines.meta << *tagArtist;
    // Once the tag supplies the title, the file name moves to the second line in place of size and
    // extension.
    if (given(tagTitle)) {
        if (!file.name.isEmpty())
            lines.meta << file.name;
    } else {
        for (const QString &part : {file.sizeLabel(&l10n::tr), file.ext()}) {
            if (!part.isEmpty())
                lines.meta << part;
        }
    }
    return lines;
}

bool photoPreviewKeepsBytes(qint64 size)
{
    return size >= 1 && size <= kPhotoPreviewReadLimit;
}

// The checks run in order: an upload in progress, then the url, then the path. The path is
// considered only when the url is absent or empty, so a url the filter rejects ends as Unavailable
// and does not fall back to it. An empty `absolute` function leaves the url as stored.
OpenFileTarget openFileTarget(
    const model::MediaFile &file, bool uploading, const std::function<QString(const QString &)> &absolute)
{
    using Kind = OpenFileTarget::Kind;
    if (uploading)
        return {Kind::Uploading, {}};
    std::optional<QString> address;
    if (file.url && !file.url->isEmpty()) {
        const QString full = absolute ? absolute(*file.url) : *file.url;
        if (const auto vetted = services::safeExternalUri(full))
            address = vetted->toString();
    } else if (file.path && !file.path->isEmpty()) {
        if (file.path->contains(QLatin1String("://"))) {
            // A "path" naming a scheme is an address like any other from outside: it passes the same filter.
            if (const auto vetted = services::safeExternalUri(*file.path))
                address = vetted->toString();
        } else {
            address = QUrl::fromLocalFile(*file.path).toString();
        }
    }
    if (!address)
        return {Kind::Unavailable, {}};
    if (!QUrl(*address).isValid())
        return {Kind::Unparsable, {}};
    return {Kind::Open, *address};
}

QString openFileToast(OpenFileTarget::Kind kind)
{
    switch (kind) {
    case OpenFileTarget::Kind::Uploading:
        return QStringLiteral("Файл ещё загружается");
    case OpenFileTarget::Kind::Unavailable:
        return QStringLiteral("Файл недоступен");
    case OpenFileTarget::Kind::Unparsable:
        return QStringLiteral("Не удалось открыть файл");
    case OpenFileTarget::Kind::Open:
        break;
    }
    return {};
}

bool inlineVideoPlays(bool autoplay, bool overlayCovers)
{
    return autoplay && !overlayCovers;
}

QString inlineVideoLabel(qint64 durationMs, qint64 positionMs, const QString &storedDur)
{
    // Until the player reports a length, the stored text is shown. Afterwards it is the remainder:
    // 10000 ms at position 4000 gives 6000 ms, and a position past the end gives zero.
    if (durationMs <= 0)
        return storedDur;
    return services::fmtClip(std::chrono::milliseconds(std::max<qint64>(0, durationMs - positionMs)));
}

bool inlineVideoStampsSize(const model::MediaFile &file, int width, int height)
{
    // One missing dimension is enough to accept the frame's size; a file with both is left as it
    // is.
    return width > 0 && height > 0 && (file.w < 1 || file.h < 1);
}

bool previewHasMedia(const QList<model::MediaFile> &files)
{
    return std::any_of(files.begin(), files.end(),
        [](const model::MediaFile &f) { return f.isImage || isVideoName(f) || model::mosaicTile(f); });
}

QList<model::MediaFile> previewDisplayFiles(const QList<model::MediaFile> &files, bool asFile)
{
    // A single photo or video makes the whole selection a media one; with none, or when sending as
    // files, each entry becomes "file". In a media selection the remaining entries are still
    // "file".
    const bool files_ = asFile || !previewHasMedia(files);
    QList<model::MediaFile> shown;
    shown.reserve(files.size());
    // Taken by value because the kind is rewritten; the caller's list stays unchanged.
    for (model::MediaFile f : files) {
        f.kind = files_      ? QStringLiteral("file")
            : f.isImage      ? QStringLiteral("photo")
            : isVideoName(f) ? QStringLiteral("video")
                             : QStringLiteral("file");
        shown.push_back(std::move(f));
    }
    return shown;
}

// Mixes the UTF-16 units with a one-at-a-time hash that wraps at 32 bits, then keeps the low 30
// bits. Zero is replaced by 1, as for an empty text, because the xorshift steps fed by this seed
// would stay at zero forever.
quint32 pollSeed(const QString &text)
{
    quint32 h = 0;
    for (const QChar c : text) {
        h += c.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    h &= (1u << 30) - 1;
    return h == 0 ? 1 : h;
}

// The shuffle depends only on the message id, or on the question when the id is empty, so a poll
// keeps its order each time it is drawn. Once results are shown, the stored order returns.
// Changing the hash, the shifts or the loop direction would reorder existing polls.
QList<model::PollOption> pollDisplayOptions(const model::PollData &poll, const QString &messageId, bool resultsShown)
{
    QList<model::PollOption> options = poll.options;
    if (!poll.shuffle || resultsShown)
        return options;
    quint64 a = pollSeed(messageId.isEmpty() ? poll.question : messageId); // wraps at 64 bits
    // Swaps from the end down, each time with a position from 0 to i; lists of zero or one option
    // skip the loop. With seed 1 the first round gives 270369, so for four options j is 270369 % 4
    // = 1 and the last option changes places with the second.
    for (qsizetype i = options.size() - 1; i >= 1; --i) {
        a ^= a << 13;
        a ^= a >> 17; // filling with zeros
        a ^= a << 5;
        const qint64 signedA = qint64(a);
        // Negating in unsigned arithmetic is defined even for the smallest signed value, whose
        // absolute value does not fit a signed 64-bit number.
        const quint64 magnitude = signedA < 0 ? quint64(0) - a : a;
        const qsizetype j = qsizetype(magnitude % quint64(i + 1));
        options.swapItemsAt(i, j);
    }
    return options;
}

int pollPercent(qint64 votes, qint64 totalVoters)
{
    if (totalVoters <= 0)
        return 0;
    // Halves round up: 1 of 8 is 12.5 and shows 13. Each option is rounded alone, so three options
    // with one vote of three show 33 each and add up to 99.
    return int(std::floor(double(votes) * 100.0 / double(totalVoters) + 0.5));
}

QString pollVotersLine(const QStringList &names)
{
    if (names.size() <= 3)
        return names.join(QStringLiteral(", "));
    // Five names show the first three followed by +2.
    return names.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" +") + QString::number(names.size() - 3);
}

PollMark pollMark(const model::PollData &poll, const model::PollOption &option)
{
    // In a quiz with a known answer the correct option is marked whether or not it was chosen, and
    // a wrong one only if the user chose it. A quiz whose answer is not known yet is marked like
    // an ordinary poll.
    if (poll.quiz && !poll.correctId.isEmpty()) {
        if (option.id == poll.correctId)
            return PollMark::Correct;
        return option.me ? PollMark::Wrong : PollMark::None;
    }
    return option.me ? PollMark::Mine : PollMark::None;
}

PollLinks pollLinks(const model::PollData &poll, bool closed, bool outgoing)
{
    if (closed)
        return {};
    constexpr int kMaxOptions = 12;
    // Adding is offered up to 11 existing options and ends at 12. The second link needs a vote
    // already cast, permission to revote and a poll that is not a quiz. The values fill the struct
    // by position, so their order must match its fields.
    return {
        poll.allowAdd && poll.options.size() < kMaxOptions, poll.iVoted && poll.allowRevote && !poll.quiz, outgoing};
}

QString pollTypeLabel(const model::PollData &poll, bool closed)
{
    // Being a quiz takes precedence, so a quiz with visible voters is still labelled as a quiz.
    QString label = poll.quiz ? l10n::tr(QStringLiteral("Викторина"))
        : poll.showWhoVoted   ? l10n::tr(QStringLiteral("Публичный опрос"))
                              : l10n::tr(QStringLiteral("Анонимный опрос"));
    if (closed)
        label += QStringLiteral(" · ") + l10n::tr(QStringLiteral("Завершён"));
    return label;
}

QString pollVotesLabel(qint64 totalVoters)
{
    if (totalVoters == 0)
        return l10n::tr(QStringLiteral("Голосов нет"));
    return l10n::tr(QStringLiteral("Проголосовало")) + QStringLiteral(": ") + QString::number(totalVoters);
}

QString previewCountLabel(int n)
{
    return QString::number(n) + u' '
        + l10n::plural(n, QStringLiteral("файл"), QStringLiteral("файла"), QStringLiteral("файлов"));
}

} // namespace conversation
