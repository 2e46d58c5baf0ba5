#pragma once

#include "services/account/AccountRecords.h"
#include "state/AppState.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace settings {

// The two-factor set-up dialog's state: one enrolment per opening (none when two-factor sign-in is on),
// the 6-digit code, confirming or turning it off. It lives while the dialog is shown; answers after that are
// dropped without a toast.
class TotpSetupForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(state::AppState *app READ app WRITE setApp NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasEnrolment READ hasEnrolment NOTIFY changed)
    Q_PROPERTY(QString secret READ secret NOTIFY changed)
    Q_PROPERTY(QString otpauthUrl READ otpauthUrl NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool disabling READ disabling NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    using QObject::QObject;

    state::AppState *app() const { return m_app; }
    void setApp(state::AppState *app);
    bool enabled() const { return m_app && m_app->ownProfile()->totpEnabled(); }
    bool loading() const { return m_loading; }
    bool hasEnrolment() const { return m_enrolment.has_value(); }
    QString secret() const { return m_enrolment ? m_enrolment->secret : QString(); }
    QString otpauthUrl() const { return m_enrolment ? m_enrolment->otpauthUrl : QString(); }
    const QString &code() const { return m_code; }
    // Keeps digits only, at most six; any change clears a shown error.
    void setCode(const QString &text);
    const QString &error() const { return m_error; }
    bool disabling() const { return m_disabling; }
    bool busy() const { return m_submitting || (m_app && m_app->ownProfile()->accountBusy()); }
    int enrolments() const { return m_enrolments; }

    static QString digits(const QString &text);

    // Starts the enrolment once, when two-factor sign-in is off.
    Q_INVOKABLE void begin();
    QCoro::Task<> beginEnroll();
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void disable();
    QCoro::Task<> submit(bool enable);
    Q_INVOKABLE void startDisabling();
    Q_INVOKABLE void cancelDisabling();
    Q_INVOKABLE void copySecret();

signals:
    void changed();

private:
    QPointer<state::AppState> m_app;
    std::optional<services::TotpEnrollment> m_enrolment;
    bool m_loading = false;
    bool m_started = false;
    bool m_disabling = false;
    bool m_submitting = false;
    QString m_code;
    QString m_error;
    int m_enrolments = 0;
    QMetaObject::Connection m_link;
};

} // namespace settings
