#pragma once

#include "services/playback/quick/MpvVideoItem.h"

#include <QtQml/qqmlregistration.h>

namespace capture {

// The player's video item in this QML module, as "NoteVideo" (round notes and videos in their tiles).
struct NoteVideoForeign
{
    Q_GADGET
    QML_FOREIGN(services::MpvVideoItem)
    QML_NAMED_ELEMENT(NoteVideo)
};

} // namespace capture
