#pragma once

// Small waits and look-ups the galleries share while they stage a screen.
#include <QEventLoop>
#include <QQuickItem>
#include <QString>
#include <QTimer>

// Lets the window run for `ms`: animations, loaders and answers from memory land before a picture is taken.
inline void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The first visible item of that name under `root`.
inline QQuickItem *shown(QQuickItem *root, const QString &name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = shown(child, name))
            return found;
    return nullptr;
}
