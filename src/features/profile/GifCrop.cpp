/*
 * Decodes a GIF into full frames, crops and shrinks them in memory, then writes a new GIF through
 * giflib. cropGifFrames collects the frames under the size limits and gives them one common output
 * size. encode writes the header and the loop block, then has putFrame add the pictures in order,
 * with appendToBytes gathering the output. A failure at any encoding step ends in an empty result,
 * not a partial file.
 */
#include "features/profile/GifCrop.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace profile {

namespace {

struct Frame
{
    QImage image;
    int delayMs = 100;
};

// giflib's write callback: UserData is the array given to EGifOpen, and returning the full length
// reports success.
int appendToBytes(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// One frame as 256 colours of its own.
bool putFrame(GifFileType *gif, const QImage &frame, int delayMs)
{
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB888);
    const int w = rgb.width();
    const int h = rgb.height();
    const size_t n = size_t(w) * size_t(h);
    std::vector<GifByteType> red(n), green(n), blue(n), index(n);
    for (int y = 0; y < h; ++y) {
        // Rows are fetched one by one because QImage pads them to four bytes: at width 5, 15 bytes
        // of colour take up 16.
        const uchar *line = rgb.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            red[i] = line[x * 3];
            green[i] = line[x * 3 + 1];
            blue[i] = line[x * 3 + 2];
        }
    }
    int colours = 256;
    std::vector<GifColorType> palette(256);
    if (GifQuantizeBuffer(
            unsigned(w), unsigned(h), &colours, red.data(), green.data(), blue.data(), index.data(), palette.data())
        == GIF_ERROR)
        return false;
    // The map keeps 256 entries even if the quantizer lowers `colours`, since giflib accepts only
    // powers of two here.
    ColorMapObject *map = GifMakeMapObject(256, palette.data());
    if (!map)
        return false;
    // GIF delays count hundredths of a second: 100 ms becomes 10, while 5 ms would become 0 and is
    // raised to 2.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, std::max(2, delayMs / 10), NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    const size_t extLength = EGifGCBToExtension(&gcb, ext);
    bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(extLength), ext) == GIF_OK
        && EGifPutImageDesc(gif, 0, 0, w, h, false, map) == GIF_OK;
    for (int y = 0; ok && y < h; ++y)
        ok = EGifPutLine(gif, index.data() + size_t(y) * size_t(w), w) == GIF_OK;
    // giflib keeps its own copy of the map, so this one is freed whether or not the writes
    // succeeded.
    GifFreeMapObject(map);
    return ok;
}

QByteArray encode(const std::vector<Frame> &frames)
{
    QByteArray out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, appendToBytes, &error);
    if (!gif)
        return {};
    // Needs at least one frame, which cropGifFrames ensures before calling.
    const QSize size = frames.front().image.size();
    // Extensions need the GIF89a header, and the version must be set before the screen descriptor
    // writes it.
    EGifSetGifVersion(gif, true);
    static const char kLoopName[] = "NETSCAPE2.0";
    // Sub-block id 1, then a 16-bit repeat count where 0 means endless.
    const GifByteType loopForever[3] = {1, 0, 0};
    bool ok = EGifPutScreenDesc(gif, size.width(), size.height(), 8, 0, nullptr) == GIF_OK
        && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK
        && EGifPutExtensionBlock(gif, 11, kLoopName) == GIF_OK && EGifPutExtensionBlock(gif, 3, loopForever) == GIF_OK
        && EGifPutExtensionTrailer(gif) == GIF_OK;
    for (const Frame &frame : frames) {
        if (!ok)
            break;
        ok = putFrame(gif, frame.image, frame.delayMs);
    }
    // Closing also frees the handle, so it runs after a failed write too.
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    return ok ? out : QByteArray();
}

} // namespace

QByteArray cropGifFrames(const GifCropJob &job)
{
    QBuffer buffer;
    buffer.setData(job.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    std::vector<Frame> frames;
    qint64 pixels = 0;
    while (reader.canRead()) {
        QImage image = reader.read();
        if (image.isNull())
            break;
        // Widened before multiplying to avoid int overflow. 600 frames of 500x500 total exactly
        // 150,000,000 and pass; one more frame gives an empty result.
        pixels += qint64(image.width()) * image.height();
        if (int(frames.size()) >= kGifMaxFrames || pixels > kGifMaxPixels)
            return {};
        frames.push_back({std::move(image), reader.nextImageDelay()});
    }
    if (frames.empty())
        return {};
    const QRect rect = job.rect.intersected(frames.front().image.rect());
    if (rect.isEmpty())
        return {};
    QSize outSize = rect.size();
    if (std::max(outSize.width(), outSize.height()) > job.maxSide) {
        // With maxSide 512, 1000x400 scales by 0.512 to 512x205. The floor of 1 keeps a very thin
        // crop, such as 2000x1, from rounding to nothing.
        const double s = double(job.maxSide) / std::max(outSize.width(), outSize.height());
        outSize = QSize(
            std::max(1, int(std::lround(outSize.width() * s))), std::max(1, int(std::lround(outSize.height() * s))));
    }
    for (Frame &frame : frames) {
        QImage cropped = frame.image.copy(rect);
        if (cropped.size() != outSize)
            cropped = cropped.scaled(outSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        frame.image = std::move(cropped);
    }
    return encode(frames);
}

} // namespace profile
