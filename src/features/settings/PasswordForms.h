#pragma once

#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace settings {

// The password page: the new password checked here (8 to 72 UTF-16 units, both entries equal, in that
// order), then changed by the service. One request at a time; a result after the page has gone is dropped.
class PasswordForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString current MEMBER m_current NOTIFY changed)
    Q_PROPERTY(QString next MEMBER m_next NOTIFY changed)
    Q_PROPERTY(QString repeat MEMBER m_repeat NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    using QObject::QObject;

    static constexpr int kMinLength = 8;
    static constexpr int kMaxLength = 72;
    // The first local failure of a new password and its repeat, none when it may be sent.
    static std::optional<QString> check(const QString &next, const QString &repeat);

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app) { m_app = app; }
    void setFields(const QString &current, const QString &next, const QString &repeat);
    const QString &error() const { return m_error; }
    bool busy() const { return m_busy; }

    Q_INVOKABLE void save();
    QCoro::Task<> saveNow();

signals:
    void changed();

private:
    QPointer<state::AppState> m_app;
    QString m_current, m_next, m_repeat;
    QString m_error;
    bool m_busy = false;
};

// The account deletion page: the password typed again is the confirmation.
class DeleteAccountForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    using QObject::QObject;

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app) { m_app = app; }
    void setPassword(const QString &password) { m_password = password; }
    const QString &error() const { return m_error; }
    bool busy() const { return m_busy; }

    Q_INVOKABLE void remove();
    QCoro::Task<> removeNow();

signals:
    void changed();

private:
    QPointer<state::AppState> m_app;
    QString m_password;
    QString m_error;
    bool m_busy = false;
};

} // namespace settings
