#pragma once

#include "app/windows/WindowArgs.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <memory>

class QQmlEngine;
class QQuickView;

namespace app {

class WindowControls;
class WindowRest;

// One window of the process with its own QML engine: what a window entry builds its views in.
class WindowHost : public QObject
{
    Q_OBJECT
public:
    WindowHost(WindowDefinition definition, QObject *parent = nullptr);
    ~WindowHost() override;

    const WindowDefinition &definition() const { return m_definition; }
    quint64 id() const { return m_definition.id; }
    QQuickView *view() const { return m_view.get(); }
    QQmlEngine *engine() const;
    WindowControls *controls() const;
    WindowRest *rest() const { return m_rest.get(); }

    // Loads a root view; false (with the errors logged) when it does not build.
    bool load(const QUrl &url, const QVariantMap &initialProperties = {});
    // Drops the root view (its objects are deleted later, never inside their own handlers).
    void unload();
    // Hides and closes the view. The host reports closed, also for a view that was never shown (hiding that
    // one changes nothing, so it would never report).
    void close();
    QString errors() const { return m_errors; }

signals:
    void closed();

private:
    WindowDefinition m_definition;
    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<WindowRest> m_rest; // goes before the view it watches
    QString m_errors;
};

} // namespace app
