#pragma once

// Loading views in tests: every QML warning of an engine is collected, so a test can fail on any.
#include <QEventLoop>
#include <QList>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTimer>

// Positioners and layouts place their children when the window polishes, just before it draws: on a busy
// machine a click right after a change can land where a row was, not where it goes. True once a frame is
// drawn.
inline bool waitForFrame(QQuickWindow *window, int timeoutMs = 1000)
{
    if (!window)
        return false;
    QEventLoop loop;
    bool drawn = false;
    // The render thread swaps: the context object brings the call back to this thread.
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        drawn = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
    return drawn;
}

// An item of a view by its objectName, through the visual tree (Repeater and Loader items included).
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// A shown item of a view by its objectName: hidden subtrees (pooled list rows, pages kept for later) are
// passed over, so a hidden copy earlier in the tree does not hide the shown one.
inline bool isPooledDelegate(QQuickItem *item)
{
    // A list keeps rows it let go for reuse: still "visible" but not drawn, with index -1.
    QQuickItem *content = item->parentItem();
    if (!content || !content->parentItem() || !content->parentItem()->inherits("QQuickItemView"))
        return false;
    const QVariant index = item->property("index");
    return index.isValid() && index.toInt() < 0;
}

inline QQuickItem *findVisibleItem(QQuickItem *root, const QString &name)
{
    if (!root || !root->isVisible() || isPooledDelegate(root))
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findVisibleItem(child, name))
            return found;
    return nullptr;
}

// A visible item whose text starts with the given text.
inline QQuickItem *findText(QQuickItem *root, const QString &prefix)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->property("text").toString().startsWith(prefix))
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findText(child, prefix))
            return found;
    return nullptr;
}

class QmlWarnings
{
public:
    explicit QmlWarnings(QQmlEngine &engine)
    {
        engine.setOutputWarningsToStandardError(false);
        engine.addImportPath(QStringLiteral("qrc:/")); // where our QML modules live
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &warnings) {
            for (const QQmlError &warning : warnings)
                m_lines << warning.toString();
        });
    }
    const QStringList &lines() const { return m_lines; }
    QString text() const { return m_lines.join(QLatin1Char('\n')); }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
};
