/*
 * Turns a local path into a media record and settles its type from the name and extension, the
 * MIME and the first bytes. fromLocalFile() runs the chain: it reads the head or the whole file,
 * fills the MIME from the first source that answers, asks looksLikeImage(), then picks the kind
 * from those results. Later steps read what earlier ones stored in the record, so the order
 * matters. The lookup tables are function-local statics, built on first use and only read
 * afterwards.
 */
#include "state/composer/FileIntake.h"

#include "models/MediaKind.h"

#include <QFile>
#include <QFileInfo>

namespace state::intake {

namespace {

bool isPhotoExt(const QString &x)
{
    static const QStringList kPhoto
        = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
            QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("heic"), QStringLiteral("heif")};
    return kPhoto.contains(x);
}

// A name without a dot comes back whole and one ending in a dot gives an empty string: "README"
// stays "README", "clip." gives "", and neither is in the extension tables.
QString afterLastDot(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.mid(dot + 1);
}

bool startsWith(const QByteArray &bytes, qsizetype at, std::initializer_list<unsigned char> magic)
{
    // The length test comes before any indexing: four bytes at offset 8 need at least 12 bytes of
    // input.
    if (bytes.size() < at + qsizetype(magic.size()))
        return false;
    qsizetype i = at;
    for (const unsigned char c : magic) {
        // char may be signed, where the byte 0xFF would read as -1 and never equal 255 without the
        // cast.
        if (static_cast<unsigned char>(bytes[i++]) != c)
            return false;
    }
    return true;
}

} // namespace

std::optional<QString> mimeFromExt(const QString &ext)
{
    static const QHash<QString, QString> kTable = {{QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")}, {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("gif"), QStringLiteral("image/gif")}, {QStringLiteral("webp"), QStringLiteral("image/webp")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")}, {QStringLiteral("heic"), QStringLiteral("image/heic")},
        {QStringLiteral("heif"), QStringLiteral("image/heif")}, {QStringLiteral("mp4"), QStringLiteral("video/mp4")},
        {QStringLiteral("mov"), QStringLiteral("video/quicktime")},
        {QStringLiteral("webm"), QStringLiteral("video/webm")}};
    const auto it = kTable.find(ext.toLower());
    if (it == kTable.end())
        return std::nullopt;
    return *it;
}

std::optional<QString> inferredAudioMime(const QString &name, const std::optional<QString> &given)
{
    if (given && !given->isEmpty())
        return given;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Unlike in afterLastDot(), a name without a dot gives no extension here: a file called just
    // "mp3" gets no audio MIME.
    if (dot < 0 || dot == name.size() - 1)
        return std::nullopt;
    static const QHash<QString, QString> kAudio = {{QStringLiteral("mp3"), QStringLiteral("audio/mpeg")},
        {QStringLiteral("m4a"), QStringLiteral("audio/mp4")}, {QStringLiteral("aac"), QStringLiteral("audio/aac")},
        {QStringLiteral("flac"), QStringLiteral("audio/flac")}, {QStringLiteral("ogg"), QStringLiteral("audio/ogg")},
        {QStringLiteral("oga"), QStringLiteral("audio/ogg")}, {QStringLiteral("opus"), QStringLiteral("audio/opus")},
        {QStringLiteral("wav"), QStringLiteral("audio/wav")},
        {QStringLiteral("wma"), QStringLiteral("audio/x-ms-wma")}};
    const auto it = kAudio.find(name.mid(dot + 1).toLower());
    if (it == kAudio.end())
        return std::nullopt;
    return *it;
}

QString uploadExtFor(const model::MediaFile &file)
{
    const QString ext = file.ext().toLower();
    if (!ext.isEmpty())
        return ext;
    static const QHash<QString, QString> kByMime = {{QStringLiteral("audio/mpeg"), QStringLiteral("mp3")},
        {QStringLiteral("audio/mp3"), QStringLiteral("mp3")}, {QStringLiteral("audio/mp4"), QStringLiteral("m4a")},
        {QStringLiteral("audio/x-m4a"), QStringLiteral("m4a")}, {QStringLiteral("audio/aac"), QStringLiteral("aac")},
        {QStringLiteral("audio/wav"), QStringLiteral("wav")}, {QStringLiteral("audio/x-wav"), QStringLiteral("wav")},
        {QStringLiteral("audio/flac"), QStringLiteral("flac")}, {QStringLiteral("audio/ogg"), QStringLiteral("ogg")},
        {QStringLiteral("audio/opus"), QStringLiteral("opus")}, {QStringLiteral("image/jpeg"), QStringLiteral("jpg")},
        {QStringLiteral("image/png"), QStringLiteral("png")}, {QStringLiteral("image/gif"), QStringLiteral("gif")},
        {QStringLiteral("image/webp"), QStringLiteral("webp")}, {QStringLiteral("image/heic"), QStringLiteral("heic")},
        {QStringLiteral("image/heif"), QStringLiteral("heic")}, {QStringLiteral("image/tiff"), QStringLiteral("tiff")},
        {QStringLiteral("image/dng"), QStringLiteral("dng")},
        {QStringLiteral("image/x-adobe-dng"), QStringLiteral("dng")}};
    // The lookup is exact, so a MIME in another case or with parameters, such as "audio/ogg;
    // codecs=opus", ends at "bin".
    if (file.mime) {
        const auto it = kByMime.find(*file.mime);
        if (it != kByMime.end())
            return *it;
    }
    return QStringLiteral("bin");
}

std::optional<QString> sniffImageMime(const QByteArray &b)
{
    // Twelve is what the WebP test reads, offset 8 plus 4 bytes; shorter input is refused even
    // where two bytes would name the format.
    if (b.size() < kSniffBytes)
        return std::nullopt;
    if (startsWith(b, 0, {0xFF, 0xD8, 0xFF}))
        return QStringLiteral("image/jpeg");
    if (startsWith(b, 0, {0x89, 0x50}))
        return QStringLiteral("image/png");
    if (startsWith(b, 0, {0x47, 0x49}))
        return QStringLiteral("image/gif");
    if (startsWith(b, 0, {0x42, 0x4D}))
        return QStringLiteral("image/bmp");
    if (startsWith(b, 8, {0x57, 0x45, 0x42, 0x50}))
        return QStringLiteral("image/webp");
    return std::nullopt;
}

// Stricter than sniffImageMime() for PNG, GIF and WebP: it wants four, three and eight matching
// bytes where that one settles for two, two and four.
bool sniffRaster(const QByteArray &b)
{
    if (b.size() < kSniffBytes)
        return false;
    return startsWith(b, 0, {0xFF, 0xD8, 0xFF}) || startsWith(b, 0, {0x89, 0x50, 0x4E, 0x47})
        || startsWith(b, 0, {0x47, 0x49, 0x46}) || startsWith(b, 0, {0x42, 0x4D})
        || (startsWith(b, 0, {0x52, 0x49, 0x46, 0x46}) && startsWith(b, 8, {0x57, 0x45, 0x42, 0x50}));
}

bool isVideoExt(const QString &ext)
{
    static const QStringList kVideo = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("webm"),
        QStringLiteral("m4v"), QStringLiteral("avi"), QStringLiteral("mkv"), QStringLiteral("3gp"),
        QStringLiteral("mpeg"), QStringLiteral("mpg"), QStringLiteral("wmv"), QStringLiteral("flv"),
        QStringLiteral("ogv"), QStringLiteral("ts")};
    return kVideo.contains(ext.toLower());
}

bool looksLikeImage(const QByteArray &head, const std::optional<QString> &mime, const QString &name,
    const std::optional<QString> &extension, bool mediaOnly)
{
    const QString m = mime.value_or(QString()).toLower();
    const QString x = extension.value_or(QString()).toLower();
    // SVG, TIFF and DNG types do not return false here, they only lose the early yes: "image/tiff"
    // with the extension "tiff" goes on and is refused by the extension test below.
    if (m.startsWith(QLatin1String("image/")) && !m.contains(QLatin1String("svg")) && !m.contains(QLatin1String("tiff"))
        && !m.contains(QLatin1String("dng")))
        return true;
    if (m.startsWith(QLatin1String("video/")))
        return false;
    if (isPhotoExt(x))
        return true;
    if (isVideoExt(x) || x == QLatin1String("tif") || x == QLatin1String("tiff") || x == QLatin1String("dng"))
        return false;
    if (model::nameLooksLikePhoto(name))
        return true;
    if (sniffRaster(head))
        return true;
    // Nothing has decided so far. Without mediaOnly that means no; with it the file counts as an
    // image unless its name ends in a video extension, which still matters when no extension was
    // passed.
    if (!mediaOnly)
        return false;
    const QString lower = name.toLower();
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    return !(dot >= 0 && isVideoExt(lower.mid(dot + 1)));
}

bool isAudioFile(const model::MediaFile &file)
{
    if (file.mime && file.mime->startsWith(QLatin1String("audio/")))
        return true;
    static const QStringList kAudio = {QStringLiteral("MP3"), QStringLiteral("M4A"), QStringLiteral("AAC"),
        QStringLiteral("FLAC"), QStringLiteral("OGG"), QStringLiteral("OPUS"), QStringLiteral("WAV"),
        QStringLiteral("WMA"), QStringLiteral("AIFF"), QStringLiteral("ALAC")};
    return kAudio.contains(file.ext());
}

model::MediaFile fromLocalFile(const QString &path, bool mediaOnly, bool readBytes)
{
    model::MediaFile file;
    const QFileInfo info(path);
    file.name = info.fileName();
    file.path = path;
    file.size = info.size();
    QByteArray head;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        // Reading the whole file needs a reported size from 1 up to and including the limit;
        // otherwise, also at a reported size of 0, only the first 12 bytes are read.
        if (readBytes && file.size > 0 && file.size <= kReadLimitBytes) {
            QByteArray all = f.readAll();
            // The size is tested again because the file may have grown since QFileInfo looked;
            // then neither bytes nor head are kept, and the extension and name must decide.
            if (!all.isEmpty() && all.size() <= kReadLimitBytes) {
                head = all.left(kSniffBytes);
                file.bytes = std::move(all);
            }
        } else {
            head = f.read(kSniffBytes);
        }
    }
    const QString ext = afterLastDot(file.name);
    // The extension goes first and the content last: PNG bytes in "a.jpg" get "image/jpeg", and
    // the head names the type only when both tables miss.
    file.mime = mimeFromExt(ext);
    if (!file.mime)
        file.mime = inferredAudioMime(file.name);
    if (!file.mime)
        file.mime = sniffImageMime(head);
    file.isImage = looksLikeImage(head, file.mime, file.name, ext, mediaOnly);
    // The image test wins over video. A MIME is not required: "movie.avi" is in neither MIME table
    // but still becomes a video through isVideoExt().
    const bool video = !file.isImage
        && (isVideoExt(ext) || isVideoExt(model::mediaExt(file.name))
            || file.mime.value_or(QString()).startsWith(QLatin1String("video/")));
    // isAudioFile() reads file.mime, so this has to follow the MIME steps; it is asked only after
    // image and video are ruled out.
    file.kind = file.isImage ? QStringLiteral("photo")
        : video              ? QStringLiteral("video")
        : isAudioFile(file)  ? QStringLiteral("audio")
                             : QStringLiteral("file");
    if (file.size <= 0 && file.bytes)
        file.size = file.bytes->size();
    return file;
}

} // namespace state::intake
