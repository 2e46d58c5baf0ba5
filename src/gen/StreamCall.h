#pragma once

#include <memory>

namespace gen {

// A running server-streaming call. Cancelling (or destroying the handle) ends the call on the
// channel; no callback of the call runs after that.
class StreamCall
{
public:
    struct Shared;
    explicit StreamCall(std::shared_ptr<Shared> shared);
    ~StreamCall();
    StreamCall(const StreamCall &) = delete;
    StreamCall &operator=(const StreamCall &) = delete;

    void cancel();
    // True once the call has ended (by the service, a failure or cancel).
    bool finished() const;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace gen
