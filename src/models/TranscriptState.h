#pragma once

#include <QString>

namespace model {

// Transcript of a voice note: Idle or Error -> Loading on request; Loading -> Done on non-blank text,
// Loading -> Error on failure or blank text.
enum class TranscriptState { Idle, Loading, Done, Error };

// "TranscriptState.idle" and so on.
QString transcriptStateName(TranscriptState state);

} // namespace model
