#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;
class QQuickWindow;
class QKeyEvent;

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
    // An arrow key's move inside a group of controls (a row of choices, a list of sections): the keys go to the
    // next (or previous) Tab stop after `from` while it lies inside `group`; at the group's end they stay.
    // True when the key was used.
    Q_INVOKABLE static bool stepFocus(QQuickItem *from, bool forward, QQuickItem *group);

    // A modal screen: while the keys are inside it, Tab and Shift+Tab go round its own controls and never reach what
    // lies under it (the screen's first control follows its last). Keys held by an item of the screen that is no
    // Tab stop (the screen's bottom layer, a list, a text taken by a click) go on to the screen's next (or previous)
    // control after that item, where Qt would start over at the window's first control.
    Q_INVOKABLE static void holdTab(QQuickItem *screen, bool held);
    // Where the keys go back to when a screen that took them goes. A screen opened from another one that goes
    // first (settings opened from the drawer, which closes behind them) gives them back where the other one took
    // them from: the first of those places still shown.
    Q_INVOKABLE void keysTaken(QQuickItem *screen, QQuickItem *before);
    Q_INVOKABLE QQuickItem *keysBack(QQuickItem *screen);

    // Accessibility as the platform turns it on (a screen reader asking); the checks turn it on themselves.
    static void activate();

signals:
    void keyboardFocusChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Access();
    void setKeyboardFocus(bool on);
    static bool tabFromInsideFence(QQuickItem *root, QKeyEvent *key);

    bool m_keyboardFocus = false;
    struct Taken
    {
        QPointer<QQuickItem> screen;
        QList<QPointer<QQuickItem>> before; // where they were, then where the screens around that took them from
    };
    QList<Taken> m_taken;
    // The Tab stop that last had the keys: a control disabled under them (a closing drawer's entry) leaves them
    // to the scope around it, and a screen taking them then gives them back to the control.
    QPointer<QQuickItem> m_lastControl;
};

} // namespace widgets
