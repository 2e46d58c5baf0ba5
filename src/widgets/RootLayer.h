#pragma once

#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <QtQmlIntegration>

class QQuickItem;

namespace widgets {

// Entries laid over a whole window, above every screen and modal: dialogs and cards opened from a message.
class RootLayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit RootLayer(QObject *parent = nullptr);

    // Creates the view's item over the window of `from`, with the initial properties; none on failure.
    static QQuickItem *show(QQuickItem *from, const QUrl &view, const QVariantMap &properties);
    // Removes an entry; an entry already removed is left alone.
    Q_INVOKABLE static void remove(QQuickItem *entry);
    Q_INVOKABLE void open(QQuickItem *from, const QUrl &view, const QVariantMap &properties)
    {
        show(from, view, properties);
    }
    // The same, handing the entry back to its opener, which removes it.
    Q_INVOKABLE QQuickItem *make(QQuickItem *from, const QUrl &view, const QVariantMap &properties)
    {
        return show(from, view, properties);
    }
    // An entry of which the whole application shows one at a time (an information popover): opening it
    // removes the one opened before, in whichever window.
    Q_INVOKABLE void openOnly(QQuickItem *from, const QUrl &view, const QVariantMap &properties);
};

} // namespace widgets
