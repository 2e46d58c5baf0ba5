#pragma once

#include "services/playback/quick/MpvVideoItem.h"

#include <QtQml/qqmlregistration.h>

namespace chat {

// The player's video item in the chat's QML module, as "NoteVideo" (round notes in their tiles).
struct NoteVideoForeign
{
    Q_GADGET
    QML_FOREIGN(services::MpvVideoItem)
    QML_NAMED_ELEMENT(NoteVideo)
};

} // namespace chat
