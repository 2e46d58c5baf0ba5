#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQmlIntegration>

class QQuickItem;

namespace chat {

// Entries laid over a whole window, above every screen and modal: dialogs and cards opened from a message.
class RootLayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit RootLayer(QObject *parent = nullptr);

    // Creates the QML file's item over the window of `from`, with the initial properties; none on failure.
    static QQuickItem *show(QQuickItem *from, const QString &qmlFile, const QVariantMap &properties);
    // Removes an entry; an entry already removed is left alone.
    Q_INVOKABLE static void remove(QQuickItem *entry);
    Q_INVOKABLE void open(QQuickItem *from, const QString &qmlFile, const QVariantMap &properties)
    {
        show(from, qmlFile, properties);
    }
};

} // namespace chat
