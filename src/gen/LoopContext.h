#pragma once

#include <functional>

class QObject;

namespace gen {

// A context object living on the calling thread; completions of gRPC threads are queued to it so
// that they run on that thread's event loop.
QObject *loopContext();

// Queues `fn` to run on the event loop of the thread that owns `context`. Safe from any thread.
void postTo(QObject *context, std::function<void()> fn);

} // namespace gen
