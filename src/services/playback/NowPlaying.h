#pragma once

#include "models/MediaFile.h"
#include "models/Message.h"

#include <QString>

#include <chrono>
#include <optional>

namespace services {

enum class PlaybackKind { Voice, Music, Circle };

// "PlaybackKind.voice", "PlaybackKind.music", "PlaybackKind.circle".
QString playbackKindText(PlaybackKind kind);

// The clip now loaded. The origins are the caller's own records, kept only to tell them apart by identity.
struct NowPlaying
{
    QString chatId;
    model::Message message;
    std::optional<model::MediaFile> file;
    PlaybackKind kind = PlaybackKind::Voice;
    QString title;
    const model::Message *messageOrigin = nullptr;
    const model::MediaFile *fileOrigin = nullptr;
};

// "m:ss" → duration; any other shape gives zero, a part that is not a number counts 0.
std::chrono::milliseconds parseClipDur(const QString &text);
// Whole minutes ":" two-digit seconds, the total clamped to 0..35999 s.
QString fmtClip(std::chrono::milliseconds duration);
// Two decimals without trailing zeros or a trailing point: 1, 1.5, 1.25.
QString fmtSpeed(double speed);
// An "audio/" MIME type or a known audio extension.
bool isAudioFile(const model::MediaFile &file);

} // namespace services
