#pragma once

#include "features/conversation/AlbumLayout.h"
#include "models/CallLog.h"
#include "models/GifData.h"
#include "models/MediaFile.h"
#include "models/Message.h"
#include "models/PollData.h"
#include "models/SystemEvent.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace conversation {

// What the media tiles of a bubble show, decided apart from drawing: the special tiles (system pill, call row,
// GIF tile), the attachments block (album width, upload counters, file badges, opening a file) and the inline
// video tile's start rules.

// The system-event pill's text.
QString systemLabel(const model::SystemEvent &event);
// A call counts as outgoing when its caller is the signed-in user; without a caller the message's side decides.
bool callIsOutgoing(const model::CallLog &call, bool out, const QString &myUserId);
// "missed" or "busy": an incoming one is drawn in red.
bool callMissedLike(const QString &result);
QString callTitle(const QString &result, bool outgoing);
// "1 мин 15 сек", "42 сек".
QString fmtCallDur(qint64 seconds);
// "Видео", the duration of an ended call and the time, joined by " · ".
QString callSubtitle(const model::CallLog &call, const QString &timeLabel);
// 220 wide; 220 / aspect clamped to 120..280 with an address, else 150 high.
QSizeF gifTileSize(const model::GifData &gif);

inline constexpr double kAlbumMaxHeight = 420;
inline constexpr qint64 kPhotoPreviewReadLimit = 16 * 1024 * 1024;

// The message has a media block: a poll, a GIF, an album or files.
bool hasMediaBlock(const model::Message &message);
// A file of the album (a video, or a photo there is something to draw of).
bool albumTile(const model::MediaFile &file);
// The album sizes of tiles: their own sizes, else 16:9 for a video and square for anything else.
std::vector<AlbumSize> albumSizes(const QList<model::MediaFile> &tiles);
// The width the album of these files takes: narrowed so the album stays at most 420 high.
double blockWidth(const QList<model::MediaFile> &files, double maxWidth);
// Whole percent of an upload, the progress clamped to 0..1.
int uploadPercent(double progress);
// The byte counter's total: the file's size, else the sum over every file of the message.
qint64 uploadTotal(const QList<model::MediaFile> &files, const model::MediaFile *file);
// "512 Б", "2 КБ", "3.0 МБ".
QString fmtUpBytes(qint64 bytes);
// The file row's badge: the extension, else the address's, else "ФАЙЛ".
QString fileBadge(const model::MediaFile &file);
// A file of a message plays in the player as music: an audio type or a music extension, on a sent message
// (not in the preview before sending, not while uploading or after a failed upload).
bool musicTile(const model::MediaFile &file, bool hasMessage, bool uploadingOrFailed);
// A music tile's lines from the file and its tags (none until they are read): the tag title, else the file name;
// under it the artist, the file name when the title came from the tags, else the size and the extension.
struct MusicLines
{
    QString title;
    QStringList meta;
};
MusicLines musicLines(
    const model::MediaFile &file, const std::optional<QString> &tagTitle, const std::optional<QString> &tagArtist);
// A photo read from its local path is shown only when it holds 1 byte to 16 MiB.
bool photoPreviewKeepsBytes(qint64 size);

// Where opening a file of a message leads.
struct OpenFileTarget
{
    enum class Kind {
        Uploading, // "Файл ещё загружается"
        Unavailable, // "Файл недоступен"
        Unparsable, // "Не удалось открыть файл"
        Open,
    };
    Kind kind = Kind::Unavailable;
    QString address;
};
// The server address (made absolute by `absolute`, then vetted like any outside address), else the local path: a
// path naming a scheme ("://") is vetted the same way, a plain one opens as a local file.
OpenFileTarget openFileTarget(
    const model::MediaFile &file, bool uploading, const std::function<QString(const QString &)> &absolute);
// The toast of a refused open, or empty for Open.
QString openFileToast(OpenFileTarget::Kind kind);

// The inline video plays only with autoplay on and nothing over the chat.
bool inlineVideoPlays(bool autoplay, bool overlayCovers);
// Time left (never below zero) once the player knows the duration, else the stored duration text.
QString inlineVideoLabel(qint64 durationMs, qint64 positionMs, const QString &storedDur);
// The frame size is reported once, for a video whose stored size is missing.
bool inlineVideoStampsSize(const model::MediaFile &file, int width, int height);

// The preview before sending: whether any pending file is a photo or video (the photo/file pill shows), the
// copies it displays with their kinds, and its header ("1 файл", "2 файла", "5 файлов").
bool previewHasMedia(const QList<model::MediaFile> &files);
QList<model::MediaFile> previewDisplayFiles(const QList<model::MediaFile> &files, bool asFile);
QString previewCountLabel(int count);

// The poll bubble: the options in the order shown (a shuffled poll in a fixed order per message, seeded by a
// hash of its id, or of its question without one; the stored order once results show), percentages of the
// voters (halves up), the voter names line and the texts of the header and footer.
quint32 pollSeed(const QString &text);
QList<model::PollOption> pollDisplayOptions(const model::PollData &poll, const QString &messageId, bool resultsShown);
int pollPercent(qint64 votes, qint64 totalVoters);
QString pollVotersLine(const QStringList &names);
QString pollTypeLabel(const model::PollData &poll, bool closed);
QString pollVotesLabel(qint64 totalVoters);
// The mark of a result row: a quiz marks its correct option and a wrong own pick, other polls the own picks.
enum class PollMark { None, Mine, Correct, Wrong };
PollMark pollMark(const model::PollData &poll, const model::PollOption &option);
// The footer's links of an open poll: adding (allowed, fewer than 12 options), retracting (own vote, re-voting
// allowed, no quiz) and closing (own poll).
struct PollLinks
{
    bool add = false;
    bool retract = false;
    bool close = false;
};
PollLinks pollLinks(const model::PollData &poll, bool closed, bool outgoing);

} // namespace conversation
