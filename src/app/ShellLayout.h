#pragma once

#include <QObject>
#include <QSizeF>
#include <QtQmlIntegration>
#include <functional>

class QQmlEngine;
class QJSEngine;

namespace state {
class PreferencesState;
}

namespace app {

// The desktop shell's layout rules: desktop or narrow mode by width, the sidebar width with its bounds, the
// mode of the previous frame, and the size each layout is laid out at.
class ShellLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY layoutChanged)
    Q_PROPERTY(QSizeF windowSize READ windowSize WRITE setWindowSize NOTIFY layoutChanged)
    Q_PROPERTY(QSizeF desktopSize READ desktopSize NOTIFY desktopSizeChanged)
    Q_PROPERTY(QSizeF narrowSize READ narrowSize NOTIFY narrowSizeChanged)
    Q_PROPERTY(double horizontalPadding READ horizontalPadding WRITE setHorizontalPadding NOTIFY layoutChanged)
    Q_PROPERTY(int sidebarWidth READ sidebarWidth WRITE setSidebarWidth NOTIFY layoutChanged)
    Q_PROPERTY(bool desktop READ desktop NOTIFY layoutChanged)
    Q_PROPERTY(bool sized READ sized NOTIFY layoutChanged)
    Q_PROPERTY(bool wasDesktop READ wasDesktop NOTIFY wasDesktopChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)
public:
    static constexpr int kMinSidebar = 84;
    static constexpr int kMaxSidebar = 520;
    static constexpr int kDefaultSidebar = 332;
    static constexpr double kMinWideWidth = 720;
    static constexpr double kMinChatWidth = 520;

    explicit ShellLayout(QObject *parent); // no default: QML must use create()
    static ShellLayout *of(QQmlEngine *engine);
    static ShellLayout *create(QQmlEngine *engine, QJSEngine *);

    // Desktop when the window is at least 720 wide and leaves at least 520 for the chat beside the sidebar.
    static bool isDesktop(double windowWidth, double horizontalPadding, int sidebarWidth);
    static int clampSidebar(double width);

    double windowWidth() const { return m_windowWidth; }
    void setWindowWidth(double width);
    QSizeF windowSize() const { return {m_windowWidth, m_windowHeight}; }
    void setWindowSize(const QSizeF &size);
    // The window's size while that layout shows; the hidden one keeps the size it had last, so a switch never
    // lays it out at the other layout's width. Both are set before the mode changes.
    QSizeF desktopSize() const { return m_desktopSize; }
    QSizeF narrowSize() const { return m_narrowSize; }
    double horizontalPadding() const { return m_padding; }
    void setHorizontalPadding(double padding);
    int sidebarWidth() const { return m_sidebar; }
    // Clamped to 84..520; stored and announced only when it changes.
    void setSidebarWidth(int width);
    // A drag of the sidebar handle, in window x: the width follows the pointer from where it started, and stops
    // where the chat beside it would fall below its minimum, so a drag never turns the window narrow (the
    // narrow layout has no handle to drag it back).
    Q_INVOKABLE void beginSidebarDrag(double windowX);
    Q_INVOKABLE void dragSidebarTo(double windowX);
    Q_INVOKABLE void endSidebarDrag();
    bool dragging() const { return m_dragging; }
    Q_INVOKABLE void resetSidebar() { setSidebarWidth(kDefaultSidebar); }
    bool desktop() const { return isDesktop(m_windowWidth, m_padding, m_sidebar); }
    // Whether the window's width has reached the layout: before it, desktop() is false for any window, and a
    // layout made on that would be made for nothing.
    bool sized() const { return m_windowWidth > 0; }
    // Lags one frame behind desktop().
    bool wasDesktop() const { return m_wasDesktop; }

    // Where the width is kept between runs ("ui.sidebarWidth").
    void setStore(std::function<void(int)> store) { m_store = std::move(store); }
    // Keeps the width in step with the window state's preference both ways: the shell's handle and the
    // sidebar's own controls then move the same column. Null stops following.
    void followPreferences(state::PreferencesState *preferences);

signals:
    void layoutChanged();
    void desktopSizeChanged();
    void narrowSizeChanged();
    void wasDesktopChanged();
    void draggingChanged();

private:
    void followMode();
    // Sizes the shown layout, then announces the change.
    void relayout();

    double m_windowWidth = 0;
    double m_windowHeight = 0;
    QSizeF m_desktopSize;
    QSizeF m_narrowSize;
    double m_padding = 0;
    int m_sidebar = kDefaultSidebar;
    double m_dragStartX = 0;
    int m_dragStartWidth = kDefaultSidebar;
    bool m_dragging = false;
    bool m_wasDesktop = false;
    bool m_followQueued = false;
    std::function<void(int)> m_store;
    QMetaObject::Connection m_preferencesLink;
};

} // namespace app
