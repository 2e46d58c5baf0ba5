/*
 * Opens, routes and closes the windows of the process. open() makes a host, stores it under its id
 * and has a router ask definition() for the arguments; the answer comes back within the same call,
 * so run() has already looked up and called the entry when open() returns. The entries and the
 * media starter therefore have to be set before startMain() or createWindow(). The hosts have no
 * parent: the facility owns those in m_windows, whose pointers turn null if a host is deleted
 * elsewhere.
 */
#include "app/windows/WindowFacility.h"

#include "app/windows/EngineServices.h"
#include "app/windows/WindowHost.h"
#include "app/windows/WindowRouter.h"

#include <QLoggingCategory>
#include <QQuickView>

Q_LOGGING_CATEGORY(lcWindows, "app.windows")

namespace app {

WindowFacility::WindowFacility(QObject *parent)
    : QObject(parent)
{ }

WindowFacility::~WindowFacility()
{
    for (auto &[id, host] : m_windows)
        delete host.data();
}

WindowHost *WindowFacility::startMain()
{
    return open(0, QString());
}

quint64 WindowFacility::createWindow(const QString &arguments)
{
    // Ids count up from 1 and are not reused, which keeps 0 for the main window.
    const quint64 id = m_nextId++;
    open(id, arguments);
    return id;
}

std::optional<WindowDefinition> WindowFacility::definition(quint64 id) const
{
    const auto it = m_windows.find(id);
    if (it == m_windows.end() || !it->second)
        return std::nullopt;
    return it->second->definition();
}

WindowHost *WindowFacility::window(quint64 id) const
{
    const auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : it->second.data();
}

QList<quint64> WindowFacility::windowIds() const
{
    QList<quint64> ids;
    for (const auto &[id, host] : m_windows)
        if (host)
            ids.append(id);
    return ids;
}

std::optional<WindowKind> WindowFacility::routedKind(quint64 id) const
{
    const auto it = m_routed.constFind(id);
    return it == m_routed.cend() ? std::nullopt : std::optional(*it);
}

void WindowFacility::closeWindow(quint64 id)
{
    const auto it = m_windows.find(id);
    if (it == m_windows.end())
        return;
    WindowHost *host = it->second.data();
    // Taken out before hiding: the hide makes the host report closed, and the queued second call
    // then finds no entry, so windowClosed is not emitted twice.
    m_windows.erase(it);
    if (host) {
        host->view()->hide();
        host->deleteLater();
    }
    emit windowClosed(id);
}

WindowHost *WindowFacility::open(quint64 id, const QString &arguments)
{
    auto *host = new WindowHost(WindowDefinition{id, arguments});
    // Stored before routing, because definition() looks here; without the entry the router would
    // get no definition and choose the main window.
    m_windows[id] = host;
    // The main window is left out: hiding it keeps its host in the map. The queued call lets the
    // view finish its visibility change first.
    if (id != 0)
        connect(
            host, &WindowHost::closed, this, [this, id] { closeWindow(id); }, Qt::QueuedConnection);
    auto *router = new WindowRouter(host);
    connect(router, &WindowRouter::routed, this,
        [this, host = QPointer(host)](WindowKind kind, const QJsonObject &envelope, const WindowDefinition &) {
            if (host)
                run(host, kind, envelope);
        });
    router->route([this, id](WindowRouter::Reply reply) { reply(definition(id)); });
    return host;
}

void WindowFacility::run(WindowHost *host, WindowKind kind, const QJsonObject &envelope)
{
    const quint64 id = host->id();
    m_routed.insert(id, kind);
    emit windowRouted(id, kind);
    if (kind == WindowKind::Main) {
        // The kind alone is not enough: a secondary window whose arguments do not parse is routed
        // as Main too.
        if (id == 0)
            registerNowPlaying(*host->engine()); // the main window's alone
        if (m_mainEntry && !m_mainEntry(*host, envelope))
            qCWarning(lcWindows).noquote().nospace() << "[Windows] main window failed: " << host->errors();
        return;
    }
    // Called for each media window, not just the first.
    if (needsMediaEngine(kind) && m_mediaInit)
        m_mediaInit();
    const auto entry = m_entries.find(kind);
    if (entry == m_entries.end()) {
        // A kind with no entry shows nothing.
        qCInfo(lcWindows).noquote().nospace() << "[Windows] no view for window kind " << kindName(kind);
        return;
    }
    if (!entry->second(*host, envelope)) {
        // A failed secondary window closes; it never becomes a second main window.
        QString reason = host->errors();
        reason.replace(QLatin1Char('\n'), QLatin1Char(' '));
        qCWarning(lcWindows).noquote().nospace()
            << "[Windows] " << kindName(kind)
            << " window failed: " << (reason.isEmpty() ? QStringLiteral("entry failed") : reason);
        // Queued because this still runs inside open(), which has yet to return the host.
        QMetaObject::invokeMethod(
            this, [this, id] { closeWindow(id); }, Qt::QueuedConnection);
    }
}

} // namespace app
