#pragma once

#include "gen/Wire.h"
#include "services/LiveEvents.h"

#include <optional>

namespace services {

// The event an envelope of the live stream stands for, chosen by its type word; nothing for an
// envelope that means nothing ("poll" without a poll, "voice" without a voice state, an unknown type
// without a message). Coroutine-free; throws only what the record mappers throw.
std::optional<LiveEvent> liveEventFromWire(const wire::Envelope &envelope);

// Whether an envelope carries a text that must be opened before it is mapped: a message text or,
// for "edit", the new text, starting with the encrypted-text tag.
bool carriesEncryptedText(const wire::Envelope &envelope);

} // namespace services
