#pragma once

#include "state/AppState.h"
#include "state/profiles/UsernameCheck.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace settings {

// The account section's editing state: the name, username and bio fields against the own profile, the
// username check, and the save that reports success only once the service took it.
class AccountSectionForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString user READ user WRITE setUser NOTIFY changed)
    Q_PROPERTY(QString bio READ bio WRITE setBio NOTIFY changed)
    Q_PROPERTY(bool dirty READ dirty NOTIFY changed)
    Q_PROPERTY(bool saved READ saved NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
public:
    using QObject::QObject;

    state::AppState *app() const { return m_app; }
    // Takes the fields from the own profile at that moment.
    void setApp(state::AppState *app);
    const QString &name() const { return m_name; }
    const QString &user() const { return m_user; }
    const QString &bio() const { return m_bio; }
    void setName(const QString &text);
    void setUser(const QString &text);
    void setBio(const QString &text);
    bool dirty() const { return m_dirty; }
    bool saved() const { return m_saved; }
    bool busy() const { return m_busy; }
    QString status() const { return m_check ? m_check->status() : QString(); }
    bool canSave() const;
    int checkRequests() const { return m_check ? m_check->requests() : 0; }

    Q_INVOKABLE void save();
    QCoro::Task<bool> saveNow();

signals:
    void appChanged();
    void changed();

private:
    void recheck();

    QPointer<state::AppState> m_app;
    std::unique_ptr<state::UsernameCheck> m_check;
    QString m_name, m_user, m_bio;
    bool m_dirty = false;
    bool m_saved = false;
    bool m_busy = false;
};

} // namespace settings
