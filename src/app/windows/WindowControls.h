#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWindow>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;
class QQuickWindow;

namespace app {

// How a window is set up: size, minimum, title, background, and the frameless, on-top, off-taskbar choices.
struct WindowOptions
{
    QSize size{1180, 760};
    QSize minimumSize{940, 620};
    QString title;
    QColor background = QColor::fromRgba(0xFF08080C);
    bool centred = true;
    bool frameless = true;
    bool alwaysOnTop = false;
    bool skipTaskbar = false;
    bool transparent = false;
    double aspectRatio = 0; // width / height kept while resizing; 0: free
};

// Control of one window from its views: set-up, move and resize through the window system, maximise,
// minimise, full screen and close, with optional close interception. One per window engine.
class WindowControls : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool maximized READ maximized NOTIFY maximizedChanged)
    Q_PROPERTY(bool fullScreen READ fullScreen NOTIFY maximizedChanged)
    Q_PROPERTY(bool interceptClose READ interceptClose WRITE setInterceptClose NOTIFY interceptCloseChanged)
public:
    explicit WindowControls(QObject *parent); // no default: QML must use create()
    ~WindowControls() override;

    static WindowControls *of(QQmlEngine *engine);
    static WindowControls *create(QQmlEngine *engine, QJSEngine *);

    QWindow *window() const { return m_window; }
    void attach(QWindow *window);

    // Applies the options before the window is shown, brings it back to normal state, shows and focuses it.
    void init(const WindowOptions &options);

    // Read from the window's visibility every time, never cached: the window system may change it.
    bool maximized() const;
    bool fullScreen() const;
    bool interceptClose() const { return m_interceptClose; }
    void setInterceptClose(bool on);
    double aspectRatio() const { return m_aspect; }
    void setAspectRatio(double ratio);

    Q_INVOKABLE void minimize();
    Q_INVOKABLE void toggleMaximize();
    Q_INVOKABLE void close();
    // Closes even when interception is on (the owner decided).
    Q_INVOKABLE void forceClose();
    Q_INVOKABLE void focus();
    Q_INVOKABLE void setFullScreen(bool on);
    Q_INVOKABLE void setAlwaysOnTop(bool on);
    Q_INVOKABLE void setSkipTaskbar(bool on);
    // Moves the window with the pointer through the window system; nothing in full screen.
    Q_INVOKABLE bool startDrag();
    // Resizes from an edge or corner (Qt.LeftEdge | Qt.TopEdge ...) through the window system.
    Q_INVOKABLE bool startResize(int edges);

signals:
    void maximizedChanged();
    void interceptCloseChanged();
    // A close was asked for while interception is on; the window stays.
    void closeRequested();
    // The window system was asked to move the window with the pointer.
    void moveRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setFlag(Qt::WindowType flag, bool on);
    void keepAspect();

    QPointer<QWindow> m_window;
    QMetaObject::Connection m_visibilityLink;
    bool m_interceptClose = false;
    bool m_forcing = false;
    double m_aspect = 0;
};

} // namespace app
