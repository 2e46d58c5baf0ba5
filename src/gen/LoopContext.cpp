/*
 * Gives each calling thread one lazily created QObject and queues functions onto the event loop of
 * its thread.
 */
#include "gen/LoopContext.h"

#include <QMetaObject>
#include <QObject>

#include <memory>

namespace gen {

QObject *loopContext()
{
    thread_local std::unique_ptr<QObject> context = std::make_unique<QObject>();
    return context.get();
}

void postTo(QObject *context, std::function<void()> fn)
{
    // Queued even on the owning thread, so `fn` never runs inside `postTo`.
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

} // namespace gen
