/*
 * Keeps the separate picture-in-picture window to one at a time and passes its reports on. open
 * stores the callbacks and queues the arguments; a single drain coroutine closes the previous
 * window, then awaits the next. A report goes through handleMessage, which closes the window
 * before calling the matching callback.
 */
#include "state/media/VideoPipWindow.h"

#include "state/Detach.h"

#include <QDebug>
#include <QLoggingCategory>

namespace state {

Q_LOGGING_CATEGORY(lcPip, "app.state.pip")

VideoPipWindow::VideoPipWindow(QObject *parent)
    : QObject(parent)
{ }

// A drain waiting in createWindow holds its own reference to this flag, so on resuming it sees
// false and returns without touching the destroyed object.
VideoPipWindow::~VideoPipWindow()
{
    *m_alive = false;
}

void VideoPipWindow::open(QString src, qint64 width, qint64 height, std::chrono::milliseconds position, bool playing,
    double rate, double volume, Report onExpand, Report onClosed)
{
    m_onExpand = std::move(onExpand);
    m_onClosed = std::move(onClosed);
    m_handlerReady = true; // the host routes "talvik_pip" here from now on
    m_pending.push_back(encodePipArgs(src, width, height, position.count(), playing, rate, volume));
    if (!m_running)
        detach(drain());
}

QCoro::Task<> VideoPipWindow::drain()
{
    m_running = true;
    const auto alive = m_alive;
    while (!m_pending.empty()) {
        const QString args = m_pending.front();
        m_pending.pop_front();
        doClose();
        if (!m_host)
            continue;
        const std::optional<quint64> handle = co_await m_host->createWindow(args);
        if (!*alive)
            co_return;
        m_controller = handle; // a failing create ends this open silently
        emit opened();
    }
    m_running = false;
}

void VideoPipWindow::doClose()
{
    // The handle is cleared before the host is called, so a repeated close finds nothing to do.
    const std::optional<quint64> handle = std::exchange(m_controller, std::nullopt);
    if (!handle || !m_host)
        return;
    QString error;
    if (!m_host->closeWindow(*handle, &error))
        qCDebug(lcPip).noquote().nospace() << "[Pip] window_close failed: " << error;
}

void VideoPipWindow::handleMessage(const QString &method, const std::optional<QString> &argument)
{
    const bool expand = method == QLatin1String("expand");
    if (!expand && method != QLatin1String("closed"))
        return;
    const PipSnapshot snapshot = PipSnapshot::fromJsonString(argument);
    doClose();
    // A copy, because a callback that calls open replaces the member while it runs.
    const Report report = expand ? m_onExpand : m_onClosed;
    if (report)
        report(snapshot);
}

} // namespace state
