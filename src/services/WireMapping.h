#pragma once

// Wire -> record mapping of the server client. Only services/ includes this header.
#include "gen/Wire.h"
#include "models/Activity.h"
#include "models/Message.h"
#include "models/PollData.h"
#include "models/VoiceState.h"

namespace services {

model::Message messageFromWire(const wire::Message &message);
model::PollData pollFromWire(const wire::PollData &poll);
model::VoiceState voiceStateFromWire(const wire::VoiceState &state);
model::Activity activityFromWire(const wire::Activity &activity);

} // namespace services
