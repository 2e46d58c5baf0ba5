/*
 * Drives one window, held weakly, on behalf of the engine that owns this object. attach must come
 * first, then init applies the options and shows the window; without a live window the window
 * operations do nothing. attach also installs an event filter, through which closes are
 * intercepted and the aspect ratio is restored after a resize. The interception choice and the
 * ratio are kept here, so they can be set before a window is attached.
 */
#include "app/windows/WindowControls.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QJSEngine>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <cmath>

namespace app {

namespace {
const char *const kProperty = "_zelmorWindowControls";
}

WindowControls::WindowControls(QObject *parent)
    : QObject(parent)
{ }

WindowControls::~WindowControls()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

WindowControls *WindowControls::of(QQmlEngine *engine)
{
    // A property on the engine holds its one instance, so C++ callers and QML's create() get the
    // same object.
    if (auto *controls = engine->property(kProperty).value<WindowControls *>())
        return controls;
    auto *controls = new WindowControls(engine);
    engine->setProperty(kProperty, QVariant::fromValue(controls));
    return controls;
}

WindowControls *WindowControls::create(QQmlEngine *engine, QJSEngine *)
{
    WindowControls *controls = of(engine);
    // The engine already deletes this object as its parent; C++ ownership keeps the JavaScript
    // collector from deleting it too.
    QJSEngine::setObjectOwnership(controls, QJSEngine::CppOwnership);
    return controls;
}

void WindowControls::attach(QWindow *window)
{
    if (m_window == window)
        return;
    // The old window is unhooked first, or its closes and state changes would still be handled
    // here.
    if (m_window)
        m_window->removeEventFilter(this);
    disconnect(m_visibilityLink);
    m_window = window;
    if (window) {
        window->installEventFilter(this);
        m_visibilityLink = connect(window, &QWindow::visibilityChanged, this, &WindowControls::maximizedChanged);
    }
    // Sent even for a null window, so that bindings read both maximized and fullScreen again.
    emit maximizedChanged();
}

void WindowControls::init(const WindowOptions &options)
{
    if (!m_window)
        return;
    QWindow *w = m_window;
    // Built from nothing, so flags set on the window earlier are dropped unless the options ask
    // for them.
    Qt::WindowFlags flags = Qt::Window;
    if (options.frameless)
        flags |= Qt::FramelessWindowHint;
    if (options.alwaysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    if (options.skipTaskbar)
        flags |= Qt::Tool; // tool windows stay off the taskbar
    w->setFlags(flags);
    if (!options.title.isEmpty())
        w->setTitle(options.title);
    if (auto *quick = qobject_cast<QQuickWindow *>(w))
        quick->setColor(options.transparent ? QColor(Qt::transparent) : options.background);
    w->setMinimumSize(options.minimumSize);
    w->resize(options.size);
    if (options.centred) {
        if (const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // On a free area of 1920 × 1040 at the origin the centre is (959, 519); a 1180 × 760
            // window then goes to (369, 139).
            w->setPosition(area.center() - QPoint(options.size.width() / 2, options.size.height() / 2));
        }
    }
    // Comes after the resize, because the height is derived from the width.
    setAspectRatio(options.aspectRatio);
    if (w->visibility() == QWindow::FullScreen || w->visibility() == QWindow::Maximized
        || w->visibility() == QWindow::Minimized)
        w->showNormal();
    w->show();
    w->requestActivate();
}

bool WindowControls::maximized() const
{
    return m_window && m_window->visibility() == QWindow::Maximized;
}

bool WindowControls::fullScreen() const
{
    return m_window && m_window->visibility() == QWindow::FullScreen;
}

void WindowControls::setInterceptClose(bool on)
{
    if (m_interceptClose == on)
        return;
    m_interceptClose = on;
    emit interceptCloseChanged();
}

void WindowControls::setAspectRatio(double ratio)
{
    // Zero, negative and NaN ratios all end as 0, which turns the rule off.
    m_aspect = ratio > 0 ? ratio : 0;
    keepAspect();
}

void WindowControls::keepAspect()
{
    if (!m_window || m_aspect <= 0 || m_window->width() <= 0)
        return;
    // The width leads: at 1180 wide and a ratio of 16:9 the height becomes 663.75, rounded to 664.
    const int height = int(std::lround(m_window->width() / m_aspect));
    // The resize raises another resize event that leads back here; the one-pixel tolerance lets
    // that loop settle.
    if (std::abs(height - m_window->height()) > 1)
        m_window->resize(m_window->width(), height);
}

void WindowControls::minimize()
{
    if (m_window)
        m_window->showMinimized();
}

void WindowControls::toggleMaximize()
{
    if (!m_window)
        return;
    if (maximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
}

void WindowControls::close()
{
    if (m_window)
        m_window->close();
}

void WindowControls::forceClose()
{
    if (!m_window)
        return;
    // The flag is up only during this call, so the filter lets this close through and intercepts
    // later ones again.
    m_forcing = true;
    m_window->close();
    m_forcing = false;
}

void WindowControls::focus()
{
    if (!m_window)
        return;
    // Raising alone does not restore a minimised or hidden window. A visible maximised one skips
    // this and keeps its size.
    if (m_window->visibility() == QWindow::Minimized || !m_window->isVisible())
        m_window->showNormal();
    m_window->raise();
    m_window->requestActivate();
}

void WindowControls::setFullScreen(bool on)
{
    if (!m_window)
        return;
    // Switching off acts only in full screen, so a maximised window is not shrunk by a needless
    // call.
    if (on)
        m_window->showFullScreen();
    else if (fullScreen())
        m_window->showNormal();
}

void WindowControls::setFlag(Qt::WindowType flag, bool on)
{
    if (!m_window)
        return;
    // Remembered beforehand so that a window hidden on purpose is not shown by a flag change.
    const bool visible = m_window->isVisible();
    m_window->setFlag(flag, on);
    if (visible && !m_window->isVisible())
        m_window->show(); // changing flags re-creates the native window on some platforms
}

void WindowControls::setAlwaysOnTop(bool on)
{
    setFlag(Qt::WindowStaysOnTopHint, on);
}

void WindowControls::setSkipTaskbar(bool on)
{
    if (!m_window)
        return;
    // Tool windows stay off the taskbar; the type bits are replaced, not or-ed.
    const bool visible = m_window->isVisible();
    // Qt::Tool contains the Qt::Window bit, so adding Window to a tool window would leave it a
    // tool. The frameless and on-top hints lie outside the mask and survive.
    m_window->setFlags((m_window->flags() & ~Qt::WindowType_Mask) | (on ? Qt::Tool : Qt::Window));
    if (visible && !m_window->isVisible())
        m_window->show();
}

bool WindowControls::startDrag()
{
    if (!m_window || fullScreen())
        return false;
    // Sent before the move starts, so listeners hear it even when the window system then refuses
    // and the result is false.
    emit moveRequested();
    return m_window->startSystemMove();
}

bool WindowControls::startResize(int edges)
{
    if (!m_window || fullScreen() || maximized() || edges == 0)
        return false;
    return m_window->startSystemResize(Qt::Edges(edges));
}

bool WindowControls::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        if (event->type() == QEvent::Close && m_interceptClose && !m_forcing) {
            // Ignoring the event reports the close as refused; returning true keeps the window
            // itself from handling it.
            event->ignore();
            emit closeRequested();
            return true;
        }
        // Queued so that the correction runs after this resize has been handled, not in the middle
        // of it.
        if (event->type() == QEvent::Resize && m_aspect > 0)
            QMetaObject::invokeMethod(this, &WindowControls::keepAspect, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace app
