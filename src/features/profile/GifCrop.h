#pragma once

#include <QByteArray>
#include <QRect>

namespace profile {

// The input of the GIF cropper: the picked file as given, the source rectangle in source pixels and the
// longest allowed output side.
struct GifCropJob
{
    QByteArray bytes;
    QRect rect;
    int maxSide = 512;
};

// Every frame cropped to the job's rectangle (the part inside the picture), scaled down so that neither side
// exceeds maxSide, and encoded as an animated GIF that loops. Empty when the file is not a GIF that decodes
// or is too large to handle. Pure, so it runs on a worker thread.
QByteArray cropGifFrames(const GifCropJob &job);

// The limits a decoded GIF must stay within.
inline constexpr int kGifMaxFrames = 600;
inline constexpr qint64 kGifMaxPixels = 150'000'000; // over all frames

} // namespace profile
