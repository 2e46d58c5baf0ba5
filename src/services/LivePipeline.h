#pragma once

#include "gen/Wire.h"
#include "services/LiveEvents.h"

#include <memory>

namespace services {

class EnvelopeOpener;

// The one ordered path from the live stream to the application state. Each envelope is mapped once to
// a typed event. An envelope with an encrypted text waits for the opener (which opens them one by one
// in arrival order); every later event of the same chat waits behind it, so an edit, deletion,
// reaction or read receipt never overtakes its message. Events of other chats, and events of no chat,
// go on at once.
class LivePipeline
{
public:
    // `sink` and `opener` (may be null: nothing is opened) must outlive the pipeline.
    explicit LivePipeline(LiveEventSink &sink, EnvelopeOpener *opener = nullptr);
    ~LivePipeline();
    LivePipeline(const LivePipeline &) = delete;
    LivePipeline &operator=(const LivePipeline &) = delete;

    // An envelope from the stream.
    void push(const wire::Envelope &envelope);
    // An event of the client itself (reconnect, ban, refresh); it has no chat and goes on at once.
    void post(const LiveEvent &event);

    struct Inner;

private:
    std::shared_ptr<Inner> m_inner;
};

} // namespace services
