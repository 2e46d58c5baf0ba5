#include "widgets/Access.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <private/qaccessiblequickitem_p.h>
#include <private/qquickaccessibleattached_p.h>
#include <private/qquickitem_p.h>
#include <private/qquicktext_p.h>

namespace widgets {

namespace {

const QString kIconFont = QStringLiteral("lucide");

bool interactive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::Slider:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// A QML type's own name: "HoverButton" for "HoverButton_QMLTYPE_12", the C++ class otherwise.
QString typeName(const QObject *object)
{
    QString name = QString::fromLatin1(object->metaObject()->className());
    const qsizetype cut = name.indexOf(QLatin1String("_QML"));
    if (cut > 0)
        name.truncate(cut);
    if (name.startsWith(QLatin1String("QQuick")))
        name.remove(0, 6);
    return name;
}

QString explicitName(const QObject *item)
{
    const QVariant name = QQuickAccessibleAttached::property(item, "name");
    return name.isNull() ? QString() : name.toString();
}

// What a text item shows as words: none for the icon font's glyphs, mark-up left out.
QString wordsOf(const QQuickText *text)
{
    if (text->font().family() == kIconFont)
        return {};
    QString shown = text->text();
    if (text->textFormat() == QQuickText::RichText || text->textFormat() == QQuickText::StyledText
        || (text->textFormat() == QQuickText::AutoText && Qt::mightBeRichText(shown)))
        shown = QQuickAccessibleAttached::stripHtml(shown);
    return shown.simplified();
}

void collectText(const QQuickItem *item, QStringList &out)
{
    for (const QQuickItem *child : item->childItems()) {
        if (!child->isVisible() || child->opacity() <= 0.0)
            continue;
        if (QQuickItemPrivate::get(child)->isAccessible) {
            const QString own = explicitName(child);
            if (!own.isEmpty()) {
                out.append(own);
                continue;
            }
        }
        if (const auto *text = qobject_cast<const QQuickText *>(child)) {
            if (const QString shown = wordsOf(text); !shown.isEmpty())
                out.append(shown);
            continue;
        }
        if (child->inherits("QQuickTextInput") || child->inherits("QQuickTextEdit"))
            continue; // a field's contents are its value, not a name
        collectText(child, out);
    }
}

// Qt's own interface for an item, with a name for controls a view left unnamed: their visible words, else their
// tip. Asked each time, so the name follows the words as they change (a language switch, a count).
class NamedItem : public QAccessibleQuickItem
{
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QString text(QAccessible::Text kind) const override
    {
        QString text = QAccessibleQuickItem::text(kind);
        if (kind != QAccessible::Name || !text.isEmpty() || !item() || !interactive(role()))
            return text;
        if (role() == QAccessible::EditableText) {
            // Qt 6.4 drops the name a password field's editor is given: the field around it keeps it.
            for (const QQuickItem *up = item()->parentItem(); up && text.isEmpty(); up = up->parentItem())
                text = up->property("accessibleName").toString();
            return text.isEmpty() ? QQuickAccessibleAttached::property(item(), "description").toString() : text;
        }
        text = Access::visibleText(item());
        // A press area is named by the words of the control it covers.
        if (text.isEmpty() && item()->inherits("QQuickMouseArea") && item()->parentItem())
            text = Access::visibleText(item()->parentItem());
        if (text.isEmpty())
            text = item()->property("tip").toString();
        return text;
    }

    // Qt's own leaves a disabled control looking enabled, and Qt 6.4 gives views no way to say expanded.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (item() && !item()->isEnabled())
            state.disabled = true;
        if (item() && item()->property("expandable").toBool()) {
            state.expandable = true;
            state.expanded = item()->property("expanded").toBool();
            state.collapsed = !state.expanded;
        }
        return state;
    }
};

// Asked with the item's own class first, so it answers before Qt Quick's factory, which waits for the base class
// and wins whenever it was installed first.
QAccessibleInterface *namedItems(const QString &className, QObject *object)
{
    if (!object || className != QLatin1String(object->metaObject()->className()) || !object->isQuickItemType())
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !QQuickItemPrivate::get(item)->isAccessible)
        return nullptr;
    return new NamedItem(item);
}

// Where an item sits, for a line of the check: its type and object name, then the types of the files around it.
QString placeOf(const QQuickItem *item)
{
    QString place = typeName(item);
    if (!item->objectName().isEmpty())
        place += QStringLiteral(" \"%1\"").arg(item->objectName());
    QStringList around;
    for (const QQuickItem *up = item->parentItem(); up && around.size() < 3; up = up->parentItem()) {
        const QString type = typeName(up);
        if (type == QLatin1String("Item") || type.startsWith(QLatin1String("QQ")) || around.contains(type))
            continue;
        around.append(up->objectName().isEmpty() ? type : QStringLiteral("%1 \"%2\"").arg(type, up->objectName()));
    }
    return around.isEmpty() ? place : place + QStringLiteral(" in ") + around.join(QStringLiteral(" < "));
}

QAccessible::Role roleOf(const QQuickItem *item)
{
    const QQuickAccessibleAttached *attached = QQuickAccessibleAttached::attachedProperties(item);
    return attached ? attached->role() : QAccessible::NoRole;
}

// A control with a role: the item itself or one around it that takes the same press.
bool hasControlAround(const QQuickItem *item)
{
    for (const QQuickItem *up = item; up; up = up->parentItem())
        if (interactive(roleOf(up)))
            return true;
    return false;
}

bool shownInWindow(const QQuickItem *item, const QQuickWindow *window)
{
    if (!item->isVisible() || !item->isEnabled() || item->width() < 1 || item->height() < 1)
        return false;
    for (const QQuickItem *up = item; up; up = up->parentItem())
        if (up->opacity() <= 0.0)
            return false;
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return box.intersects(QRectF(QPointF(0, 0), window->size()));
}

// How many handlers a signal has; QObject keeps the count to its subclasses.
class Receivers : public QObject
{
public:
    static int of(const QObject *object, const char *signal) { return (object->*(&Receivers::receivers))(signal); }
};

// A press area or tap handler a view marks as no control of its own (`accessibleControl: false`): a tap that only
// moves the focus into the field it surrounds, or takes the keyboard away.
bool markedNoControl(const QObject *object)
{
    const QVariant control = object->property("accessibleControl");
    return control.isValid() && !control.toBool();
}

// What takes a click as a control does: a mouse area that acts on it (a screen's bottom layer, which only keeps
// presses from what is under it, and a scrim over the whole window, which Escape closes as well, are none).
bool takesPresses(const QQuickItem *item, const QQuickWindow *window)
{
    if (!item->inherits("QQuickMouseArea") || typeName(item) == QLatin1String("InputSink") || markedNoControl(item))
        return false;
    if (item->width() >= window->width() * 0.9 && item->height() >= window->height() * 0.9)
        return false;
    return Receivers::of(item, SIGNAL(clicked(QQuickMouseEvent *))) > 0
        || item->property("cursorShape").toInt() == Qt::PointingHandCursor;
}

void checkItems(const QQuickItem *item, const QQuickWindow *window, QStringList &out)
{
    if (!item->isVisible())
        return;
    if (shownInWindow(item, window)) {
        if (takesPresses(item, window) && !hasControlAround(item))
            out.append(placeOf(item) + QStringLiteral(": no role"));
        for (const QObject *child : item->children())
            if (child->inherits("QQuickTapHandler") && child->property("enabled").toBool() && !markedNoControl(child)
                && (Receivers::of(child, SIGNAL(tapped(QEventPoint, Qt::MouseButton)))
                        + Receivers::of(child, SIGNAL(singleTapped(QEventPoint, Qt::MouseButton)))
                    > 0)
                && !hasControlAround(item))
                out.append(placeOf(item) + QStringLiteral(" (tap handler): no role"));
    }
    for (const QQuickItem *child : item->childItems())
        checkItems(child, window, out);
}

void checkNames(QAccessibleInterface *node, const QQuickWindow *window, QStringList &out, int depth)
{
    if (!node || depth > 200)
        return;
    const QAccessible::State state = node->state();
    if (state.invisible)
        return;
    if (interactive(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
        auto *item = qobject_cast<QQuickItem *>(node->object());
        if (!item || shownInWindow(item, window))
            out.append((item ? placeOf(item) : QStringLiteral("?")) + QStringLiteral(": no name"));
    }
    for (int i = 0; i < node->childCount(); ++i)
        checkNames(node->child(i), window, out, depth + 1);
}

// The naming is installed with the application, before any window asks Qt for an item's interface: one asked
// before it stays Qt's own, nameless, for the item's life. The singleton alone comes too late, as views first
// read it when the focus moves.
void installNaming()
{
    Access::instance();
}
Q_COREAPP_STARTUP_FUNCTION(installNaming)

} // namespace

Access::Access()
{
    QAccessible::installFactory(namedItems);
    qApp->installEventFilter(this);
}

Access *Access::instance()
{
    static Access *const access = new Access;
    return access;
}

Access *Access::create(QQmlEngine *, QJSEngine *)
{
    Access *access = instance();
    QJSEngine::setObjectOwnership(access, QJSEngine::CppOwnership);
    return access;
}

void Access::activate()
{
    instance();
    QAccessible::setActive(true);
}

void Access::setKeyboardFocus(bool on)
{
    if (m_keyboardFocus == on)
        return;
    m_keyboardFocus = on;
    emit keyboardFocusChanged();
}

namespace {

// The modal screen around an item: the nearest item Tab goes round, if any.
QQuickItem *fenceAround(QQuickItem *item)
{
    for (QQuickItem *up = item; up; up = up->parentItem())
        if (QQuickItemPrivate::get(up)->isTabFence)
            return up;
    return nullptr;
}

bool isTabKey(const QKeyEvent *key, bool &forward)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    return key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
}

} // namespace

bool Access::tabFromInsideFence(QQuickItem *root, QKeyEvent *key)
{
    // Only a Tab no control took reaches the window's root; Qt would go on from the window's first control.
    bool forward = true;
    QQuickWindow *window = root ? root->window() : nullptr;
    if (!window || root != window->contentItem() || !isTabKey(key, forward))
        return false;
    QQuickItem *from = window->activeFocusItem();
    QQuickItem *fence = from && from != root ? fenceAround(from) : nullptr;
    if (!fence)
        return false;
    // Qt's own chain from the item in reading order, which turns round at the fence.
    QQuickItem *to = from->nextItemInFocusChain(forward);
    if (to && to != from && (to == fence || fence->isAncestorOf(to)))
        to->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Without a control in the screen the keys stay where they are, never under it.
    key->accept();
    return true;
}

bool Access::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched->isQuickItemType()
            && tabFromInsideFence(static_cast<QQuickItem *>(watched), static_cast<QKeyEvent *>(event)))
            return true;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (watched->isWindowType())
                setKeyboardFocus(true);
            break;
        default:
            break;
        }
        break;
    case QEvent::FocusIn:
        if (auto *item = qobject_cast<QQuickItem *>(watched); item && item->activeFocusOnTab())
            m_lastControl = item;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        if (watched->isWindowType())
            setKeyboardFocus(false);
        break;
    default:
        break;
    }
    return false;
}

bool Access::isMenuKey(int key, int modifiers)
{
    return key == Qt::Key_Menu || (key == Qt::Key_F10 && (modifiers & Qt::ShiftModifier));
}

void Access::holdTab(QQuickItem *screen, bool held)
{
    // Qt Quick's own fence, as its popups use it: the focus chain turns round at the screen's edges.
    if (screen)
        QQuickItemPrivate::get(screen)->isTabFence = held;
}

void Access::keysTaken(QQuickItem *screen, QQuickItem *before)
{
    if (!screen)
        return;
    m_taken.removeIf([&](const Taken &t) { return !t.screen || t.screen == screen; });
    if (before && m_lastControl && m_lastControl != before && before->isAncestorOf(m_lastControl))
        before = m_lastControl;
    Taken taken{screen, {before}};
    for (const Taken &around : std::as_const(m_taken)) {
        if (before && (around.screen == before || around.screen->isAncestorOf(before))) {
            taken.before += around.before;
            break;
        }
    }
    m_taken.append(taken);
}

QQuickItem *Access::keysBack(QQuickItem *screen)
{
    QQuickItem *back = nullptr;
    for (qsizetype i = 0; i < m_taken.size(); ++i) {
        if (m_taken[i].screen != screen)
            continue;
        for (const QPointer<QQuickItem> &item : std::as_const(m_taken[i].before)) {
            if (item && item->isVisible() && item->window()) {
                back = item;
                break;
            }
        }
        m_taken.removeAt(i);
        break;
    }
    return back;
}

bool Access::stepFocus(QQuickItem *from, bool forward, QQuickItem *group)
{
    if (!from || !group)
        return false;
    QQuickItem *next = from->nextItemInFocusChain(forward);
    bool inside = false;
    for (QQuickItem *it = next; it && !inside; it = it->parentItem())
        inside = it == group;
    if (inside && next != from)
        next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // At either end of the group the key is still taken: it must not scroll or move what is around it.
    return true;
}

QString Access::visibleText(const QQuickItem *item)
{
    QStringList words;
    if (const auto *text = qobject_cast<const QQuickText *>(item))
        words.append(wordsOf(text));
    if (item)
        collectText(item, words);
    words.removeAll(QString());
    return words.join(QStringLiteral(", ")).left(400);
}

QStringList Access::unnamedControls(QQuickWindow *window)
{
    activate();
    QStringList out;
    if (!window)
        return out;
    checkItems(window->contentItem(), window, out);
    checkNames(QAccessible::queryAccessibleInterface(window), window, out, 0);
    out.removeDuplicates();
    return out;
}

} // namespace widgets
