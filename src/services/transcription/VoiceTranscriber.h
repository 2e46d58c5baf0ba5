#pragma once

#include "models/VoiceData.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace services {

// One piece of a transcript: non-empty and trimmed; pieces are appended in order.
struct TranscriptDelta
{
    QString text;
    bool operator==(const TranscriptDelta &) const = default;
};

// Takes each piece as it is produced; returning false cancels the run at that piece.
using PieceSink = std::function<bool(const TranscriptDelta &)>;

// Turns a voice note into text, piece by piece. A missing engine or a failed request ends the run with the
// pieces produced so far; only a failure to set up the run itself (such as no temporary folder) is thrown.
class VoiceTranscriber
{
public:
    virtual ~VoiceTranscriber() = default;
    virtual QCoro::Task<> transcribe(model::VoiceData voice, PieceSink sink) = 0;
};

} // namespace services
