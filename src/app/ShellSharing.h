#pragma once

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;

namespace app {

// The main window's screen sharing for the shell's views: the source picker of the window's guild voice room
// (a `calls::CallSharing`), set by whatever owns that room; none while signed out.
class ShellSharing : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject *sharing READ sharing NOTIFY sharingChanged)
public:
    explicit ShellSharing(QObject *parent); // no default: QML must use create()
    static ShellSharing *of(QQmlEngine *engine);
    static ShellSharing *create(QQmlEngine *engine, QJSEngine *);

    QObject *sharing() const { return m_sharing; }
    void setSharing(QObject *sharing);

signals:
    void sharingChanged();

private:
    QPointer<QObject> m_sharing;
    QMetaObject::Connection m_gone;
};

} // namespace app
