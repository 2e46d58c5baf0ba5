/*
 * Passes messages between channel ends through one process-wide registry keyed by name: an end
 * enters it when constructed and leaves when destroyed, and invoke queues one call for each other
 * end it finds.
 */
#include "app/windows/WindowChannel.h"

#include <QHash>
#include <QList>

namespace app {

namespace {

// Ends by name; GUI thread only.
QHash<QString, QList<WindowChannel *>> &ends()
{
    static QHash<QString, QList<WindowChannel *>> registry;
    return registry;
}

} // namespace

WindowChannel::WindowChannel(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
    ends()[name].append(this);
}

WindowChannel::~WindowChannel()
{
    auto &list = ends()[m_name];
    list.removeAll(this);
    // Dropping the emptied entry keeps the registry from growing as names come and go.
    if (list.isEmpty())
        ends().remove(m_name);
}

bool WindowChannel::invoke(const QString &method, const QJsonObject &arguments)
{
    // True means queued, not received: an end destroyed before its turn is skipped.
    bool delivered = false;
    for (WindowChannel *end : ends().value(m_name)) {
        if (end == this)
            continue;
        delivered = true;
        QMetaObject::invokeMethod(
            end,
            [end = QPointer(end), method, arguments] {
                if (end)
                    emit end->received(method, arguments);
            },
            Qt::QueuedConnection);
    }
    return delivered;
}

} // namespace app
