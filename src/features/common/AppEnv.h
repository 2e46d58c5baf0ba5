#pragma once

#include "state/AppState.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

class QQmlEngine;
class QJSEngine;

namespace widgets {
class ViewEnv;
}

namespace common {

// The application state of one window, for the screens that show it. One per QML engine. While it has
// a state it keeps the view kit's environment (widgets::ViewEnv) in step with that state's language
// counter and toast.
class AppEnv : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(state::AppState *appState READ appState NOTIFY appStateChanged)
public:
    // The environment of an engine, made on first use and owned by it.
    static AppEnv *of(QQmlEngine *engine);
    static AppEnv *create(QQmlEngine *engine, QJSEngine *);

    state::AppState *appState() const { return m_state; }
    void setAppState(state::AppState *state);

signals:
    void appStateChanged();

private:
    AppEnv(widgets::ViewEnv *view, QObject *parent);
    void followToast();
    void followLook();

    QPointer<widgets::ViewEnv> m_view;
    QPointer<state::AppState> m_state;
    QMetaObject::Connection m_localeLink;
    QMetaObject::Connection m_toastLink;
    QMetaObject::Connection m_tokensLink;
    QMetaObject::Connection m_motionLink;
    bool m_reduceMotion = false; // the settings' choice last handed to the view kit
};

} // namespace common
