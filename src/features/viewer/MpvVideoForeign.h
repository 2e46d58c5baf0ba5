#pragma once

#include "services/playback/quick/MpvVideoItem.h"

#include <QtQml/qqmlregistration.h>

namespace viewer {

// The player's video item in the viewer's QML module, as "MpvVideo".
struct MpvVideoForeign
{
    Q_GADGET
    QML_FOREIGN(services::MpvVideoItem)
    QML_NAMED_ELEMENT(MpvVideo)
};

} // namespace viewer
