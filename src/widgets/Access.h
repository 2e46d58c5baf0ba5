#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;
class QQuickItem;
class QQuickWindow;

namespace widgets {

// What screen readers and keyboard users get from every view: whether the focus moved by keyboard (the focus ring
// shows only then), and the names of controls built from their visible words when a view gives none. One per
// process; the first use installs the naming into Qt's accessibility, so every window has it.
class Access : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool keyboardFocus READ keyboardFocus NOTIFY keyboardFocusChanged)
public:
    static Access *instance();
    static Access *create(QQmlEngine *, QJSEngine *);

    // True from a key that moves the focus (Tab, Shift+Tab, arrows) until the next press of a mouse or a touch.
    bool keyboardFocus() const { return m_keyboardFocus; }

    // The words an item shows, in the order of its children, as a control made of them is named: texts in the
    // icon font, hidden items and what fields hold are left out; a child with a name of its own gives that name.
    static QString visibleText(const QQuickItem *item);

    // Every interactive item of the window that a screen reader could not tell apart: one line per item, its
    // place in the tree ("HoverButton in ChatRow") and what it lacks ("no name", "no role").
    static QStringList unnamedControls(QQuickWindow *window);

    // The keys that open a control's menu as a right click does: the menu key and Shift+F10.
    Q_INVOKABLE static bool isMenuKey(int key, int modifiers);

    // Accessibility as the platform turns it on (a screen reader asking); the checks turn it on themselves.
    static void activate();

signals:
    void keyboardFocusChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Access();
    void setKeyboardFocus(bool on);

    bool m_keyboardFocus = false;
};

} // namespace widgets
