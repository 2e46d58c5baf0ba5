#pragma once

#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace settings {

// The four call switches of the calls section, in the preference store; the call reads them when it starts.
// A missing key reads as its default (the three processing switches on, push-to-talk off).
class CallPrefs : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool noise READ noise NOTIFY changed)
    Q_PROPERTY(bool echo READ echo NOTIFY changed)
    Q_PROPERTY(bool gain READ gain NOTIFY changed)
    Q_PROPERTY(bool pushToTalk READ pushToTalk NOTIFY changed)
public:
    using QObject::QObject;

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    bool loaded() const { return m_loaded; }
    bool noise() const { return m_noise; }
    bool echo() const { return m_echo; }
    bool gain() const { return m_gain; }
    bool pushToTalk() const { return m_ptt; }

    // Shows the value at once and stores it ("call_noise", "call_echo", "call_agc", "call_ptt").
    Q_INVOKABLE void set(const QString &key, bool on);

signals:
    void changed();

private:
    QPointer<state::AppState> m_app;
    bool m_loaded = false;
    bool m_noise = true;
    bool m_echo = true;
    bool m_gain = true;
    bool m_ptt = false;
};

} // namespace settings
