#pragma once

#include "services/LiveEvents.h"

#include <QString>

#include <functional>

namespace services {

// Where the server client reports to the application state. Every live event (the stream's, the
// reconnect, the permanent ban, texts that became openable) reaches `events`, in stream order.
struct TalvikCallbacks
{
    LiveEventSink *events = nullptr; // not owned; outlives the client; null = events are dropped
    // A text send refused by slow mode or by the write ban. Left empty, the client fills them so that
    // they reach `events` as a SlowModeEvent or a WriteBannedEvent.
    std::function<void(QString chatId, int seconds)> onSlowmode;
    std::function<void()> onWriteBanned;
};

} // namespace services
