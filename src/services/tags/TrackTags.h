#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace services {

// Title, artist and cover picture of a music file; each may be missing.
struct TrackTags
{
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QByteArray> cover; // JPEG or PNG bytes

    bool isEmpty() const { return !title && !artist && !cover; }
    bool operator==(const TrackTags &) const = default;
};

// Reads the tags of an ID3v2 (2.2, 2.3, 2.4), FLAC (also behind an ID3 tag) or MP4 file from its header
// area. Never fails: unreadable or foreign data gives empty tags, a broken tag keeps what came before it.
TrackTags extractTrackTags(QByteArrayView bytes);

} // namespace services
