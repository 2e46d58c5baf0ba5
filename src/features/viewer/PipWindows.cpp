/*
 * Opens small separate video windows and keeps the playback settings of each in a PipSession.
 * PipWindows finds windows by a numeric handle and holds their views; the session is a child of
 * its view and dies with it. A window ends through its session: leave first reports position and
 * settings to the viewer, close does not, and both end in the shutdown signal, on which PipWindows
 * hides the view, forgets the handle and deletes the view later.
 */
#include "features/viewer/PipWindows.h"

#include "features/viewer/ViewerRules.h"
#include "state/media/VideoPipProtocol.h"
#include "state/media/ViewerState.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QQuickView>
#include <QScreen>
#include <QTimer>

namespace viewer {

Q_LOGGING_CATEGORY(lcPipWindow, "app.viewer.pip")

PipSession::PipSession(
    const QString &args, state::ViewerState *viewer, std::function<void(QString, QString)> report, QObject *parent)
    : QObject(parent)
    , m_viewer(viewer)
    , m_report(std::move(report))
{
    const state::PipArgs a = state::PipArgs::fromJsonString(args);
    m_src = a.src;
    m_startMs = a.posMs;
    m_startPlaying = a.playing;
    m_rate = a.rate;
    // A window opened muted unmutes at full volume.
    m_muted = a.volume <= 0;
    // A start volume of 0.4 is kept as it is, while 0 becomes muted with a stored volume of 1.0.
    m_volume = m_muted ? 1.0 : std::clamp(a.volume, 0.0, 1.0);
}

void PipSession::setRate(double rate)
{
    if (rate == m_rate)
        return;
    m_rate = rate;
    emit settingsChanged();
}

void PipSession::setVolume(double volume)
{
    volume = std::clamp(volume, 0.0, 1.0);
    // Any volume above zero lifts the mute, while zero leaves the flag as it was. From muted at
    // 1.0, setting 1.0 again still counts as a change, because the mute goes.
    const bool muted = volume > 0 ? false : m_muted;
    if (volume == m_volume && muted == m_muted)
        return;
    m_volume = volume;
    m_muted = muted;
    emit settingsChanged();
}

void PipSession::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    emit settingsChanged();
}

QString PipSession::rateLabel() const
{
    return pipRateLabel(m_rate);
}

void PipSession::cycleRate()
{
    // The namespace is spelled out because the member of the same name hides the free function
    // that picks the next rate.
    setRate(viewer::cycleRate(m_rate));
}

double PipSession::playerVolume() const
{
    return viewer::playerVolume(m_volume, m_muted);
}

QString PipSession::payload(qint64 positionMs, bool playing) const
{
    return state::encodePipPayload(positionMs, playing, m_rate, m_volume, m_muted);
}

// Reports the final state through method, then closes. Once the session is closing the call does
// nothing, so a window that is already going away sends no further report.
void PipSession::leave(const QString &method, qint64 positionMs, bool playing)
{
    if (m_closing)
        return;
    const QString text = payload(positionMs, playing);
    if (m_report)
        m_report(method, text);
    close();
}

void PipSession::close()
{
    if (m_closing)
        return;
    // Set before the signal, so a close or leave called from a shutdown handler returns at once.
    m_closing = true;
    emit shutdown();
}

PipWindows::PipWindows(QQmlEngine *engine, state::ViewerState *viewer, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_viewer(viewer)
{ }

PipWindows::~PipWindows()
{
    for (auto &[handle, entry] : m_windows)
        entry.session->close();
    m_windows.clear();
}

// Null for an unknown or already closed handle. The view stays owned here, so callers must not
// delete it or keep it past the window's closing.
QQuickView *PipWindows::window(quint64 handle) const
{
    const auto it = m_windows.find(handle);
    return it == m_windows.end() ? nullptr : it->second.view.get();
}

PipSession *PipWindows::session(quint64 handle) const
{
    const auto it = m_windows.find(handle);
    return it == m_windows.end() ? nullptr : it->second.session;
}

// Builds, loads and shows one window and returns its handle, or nothing when there is no engine or
// the QML fails to load. A failed attempt still uses up its number, so handles are not reused.
QCoro::Task<std::optional<quint64>> PipWindows::createWindow(QString args)
{
    if (!m_engine)
        co_return std::nullopt;
    const quint64 handle = m_next++;
    // The report callback may run after the viewer has gone; the guarded pointer then turns it
    // into a no-op.
    QPointer<state::ViewerState> viewer = m_viewer;
    auto view = std::make_unique<QQuickView>(m_engine.data(), nullptr);
    auto *session = new PipSession(
        args, m_viewer,
        [viewer](const QString &method, const QString &payload) {
            if (viewer)
                viewer->pipWindow()->handleMessage(method, payload);
        },
        view.get());
    const state::PipArgs a = state::PipArgs::fromJsonString(args);
    const QSizeF size = pipWindowSize(a.vw, a.vh);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setColor(Qt::transparent);
    view->setMinimumSize(QSize(220, 124));
    view->resize(size.toSize());
    view->setTitle(QStringLiteral("Zelmor Chat"));
    // Frameless, on top and off the task bar where the window system honours it (X11); under Wayland these hints
    // and the placement are the compositor's, so the window is a plain one there.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (x11) {
        view->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // Puts the window near the bottom right corner of the usable area. For an area of
            // 1920×1040 at the origin, right() is 1919 and bottom() 1039, so a 320×180 window goes
            // to 1583, 843.
            view->setPosition(area.right() - view->width() - 16, area.bottom() - view->height() - 16);
        }
    }
    // Must come before setSource, since initial properties are applied while the root object is
    // being created.
    view->setInitialProperties(
        {{QStringLiteral("session"), QVariant::fromValue(session)}, {QStringLiteral("aspect"), pipAspect(a.vw, a.vh)}});
    view->setSource(QUrl(QStringLiteral("qrc:/Zelmor/Features/Viewer/qml/PipWindow.qml")));
    if (view->status() != QQuickView::Ready) {
        for (const QQmlError &e : view->errors())
            qCDebug(lcPipWindow).noquote().nospace() << "[Pip] show failed: " << e.toString();
        // Leaving here destroys the view and, as its child, the session.
        co_return std::nullopt;
    }
    connect(session, &PipSession::shutdown, this, [this, handle] {
        // Hidden at once, freed on the next loop pass (the call may come from inside the window's own view).
        const auto it = m_windows.find(handle);
        if (it == m_windows.end())
            return;
        it->second.view->hide();
        // Ownership is taken out before the entry is erased. Otherwise erasing would delete the
        // view, and with it the session that is still emitting this signal.
        QQuickView *raw = it->second.view.release();
        m_windows.erase(it);
        raw->deleteLater();
    });
    view->show();
    m_windows.emplace(handle, Entry{std::move(view), session});
    co_return handle;
}

// Closes without a report to the viewer. An unknown handle, or one whose window is already closed,
// gives false, and the error text is written only if the caller passed a place for it.
bool PipWindows::closeWindow(quint64 handle, QString *error)
{
    const auto it = m_windows.find(handle);
    if (it == m_windows.end()) {
        if (error)
            *error = QStringLiteral("no such window");
        return false;
    }
    it->second.session->close();
    return true;
}

} // namespace viewer
