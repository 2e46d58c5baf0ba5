/*
 * Gives each transcript state its fixed text.
 */
#include "models/TranscriptState.h"

namespace model {

QString transcriptStateName(TranscriptState state)
{
    switch (state) {
    case TranscriptState::Idle:
        return QStringLiteral("TranscriptState.idle");
    case TranscriptState::Loading:
        return QStringLiteral("TranscriptState.loading");
    case TranscriptState::Done:
        return QStringLiteral("TranscriptState.done");
    case TranscriptState::Error:
        return QStringLiteral("TranscriptState.error");
    }
    // Reached only by a value outside the four enumerators, such as one from a cast; the result is
    // a null QString.
    return {};
}

} // namespace model
