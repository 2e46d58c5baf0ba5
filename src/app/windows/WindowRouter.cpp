/*
 * Turns one question about a window into one routed() signal, from the answer or from the timeout,
 * whichever comes first. Both end in finish(), where m_done stops the later one; the generation
 * number drops callbacks left over from an earlier route().
 */
#include "app/windows/WindowRouter.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcWindowRouter, "app.windows.router")

namespace app {

WindowRouter::WindowRouter(QObject *parent, util::Clock *clock)
    : QObject(parent)
    , m_clock(clock ? *clock : util::Clock::system())
{ }

void WindowRouter::route(const Ask &ask)
{
    m_done = false;
    const quint64 generation = ++m_generation;
    m_timeout.cancel();
    // Armed before asking, since the answer may come inside ask() and finish() must then have this
    // timer to cancel.
    m_timeout = m_clock.after(kDefinitionTimeoutMs, this, [this, generation] {
        if (m_generation != generation || m_done)
            return;
        qCInfo(lcWindowRouter).noquote() << "Failed to get window definition";
        finish(std::nullopt);
    });
    ask([self = QPointer(this), generation](std::optional<WindowDefinition> definition) {
        if (self && self->m_generation == generation && !self->m_done)
            self->finish(std::move(definition));
    });
}

void WindowRouter::finish(std::optional<WindowDefinition> definition)
{
    if (m_done)
        return;
    m_done = true;
    m_timeout.cancel();
    const WindowDefinition def = definition.value_or(WindowDefinition{});
    const auto envelope = parseSubWindowArgs(def.arguments);
    emit routed(envelope ? windowKindOf(*envelope) : WindowKind::Main, envelope.value_or(QJsonObject{}), def);
}

} // namespace app
