#pragma once

#include "models/MediaFile.h"
#include "models/Message.h"
#include "state/stores/HistoryMerge.h"

#include <QRectF>

#include <chrono>
#include <optional>

namespace state {

// Where and in which state a video continues when it moves between the inline player, the viewer and the
// picture-in-picture.
struct VideoResume
{
    std::chrono::milliseconds position{0};
    bool playing = true;
    bool operator==(const VideoResume &) const = default;
};

// One page of the media viewer: a message and one of its files. The file is named by its place in the message's
// media list, so the page keeps telling the same file apart from an equal one of another message.
struct ViewerItem
{
    MessagePtr message;
    int fileIndex = 0;

    const model::MediaFile &file() const { return message->media.at(fileIndex); }
    bool isVideo() const { return file().kind == QLatin1String("video"); }
    bool sameFile(const ViewerItem &other) const
    {
        return message.get() == other.message.get() && fileIndex == other.fileIndex;
    }
};

// The video shown in the in-window picture-in-picture.
struct VideoPipData
{
    ViewerItem item;
    VideoResume resume;
};

// Whether a file gets a viewer page: never a plain file, always a video, otherwise a picture that can be shown.
bool viewerPage(const model::MediaFile &file);

// "Сегодня в 09:30", "31.12.2024 в 09:30" or the time alone: the time line of a viewer caption.
QString viewerWhen(const model::Message &message, const QString &today);

} // namespace state
