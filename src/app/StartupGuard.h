#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;

namespace app {

// The last-resort error handling of one window engine: before the first frame an error replaces the screen
// with the start-up error view; after it, errors are only logged.
class StartupGuard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool firstFrame READ firstFrame NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString stack READ stack NOTIFY changed)
public:
    explicit StartupGuard(QObject *parent); // no default: QML must use create()
    static StartupGuard *of(QQmlEngine *engine);
    static StartupGuard *create(QQmlEngine *engine, QJSEngine *);

    bool firstFrame() const { return m_firstFrame; }
    void markFirstFrame();
    bool failed() const { return m_failed; }
    QString message() const { return m_message; }
    QString stack() const { return m_stack; }

    // An error of a view or of work started by one: shown before the first frame, logged after it.
    void report(const QString &message, const QString &stack = {});
    // "Перезагрузить": the root view again with a new application state.
    Q_INVOKABLE void restart();
    // The view's texts in the chosen language: the error view imports nothing that could have failed.
    Q_INVOKABLE QString tr(const QString &text) const;

signals:
    void changed();
    void restartRequested();

private:
    bool m_firstFrame = false;
    bool m_failed = false;
    QString m_message;
    QString m_stack;
};

} // namespace app
