#pragma once

#include "models/AuthUser.h"
#include "models/MyReport.h"
#include "models/SessionInfo.h"
#include "models/StaffNoticeView.h"
#include "services/account/AccountRecords.h"
#include "state/auth/AccountFailures.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace state {

class AuthSession;

// What a signed-in user does with their own account: the profile, password, sessions, authenticator,
// blocked users, the own reports and appeals and the notices of measures. Each failure shows in its
// operation's style, whose texts come from the one rule table (AccountFailures).
class AccountActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the session controller")

    // Raised once per replaced list of own reports or notices.
    Q_PROPERTY(quint64 listsRevision READ listsRevision NOTIFY changed)

public:
    explicit AccountActions(AuthSession &session, QObject *parent = nullptr);

    QCoro::Task<std::optional<model::AuthUser>> updateProfile(services::ProfileUpdate profile);
    QCoro::Task<std::optional<services::UsernameCheck>> checkUsername(QString username, QString chatId = {});
    // None on success, else the text to show.
    QCoro::Task<std::optional<QString>> changePassword(QString oldPassword, QString newPassword);
    QCoro::Task<QList<model::SessionInfo>> listSessions();
    QCoro::Task<QList<model::SessionInfo>> revokeSession(QString id);
    QCoro::Task<std::optional<QString>> deleteAccount(QString password);
    QCoro::Task<std::optional<QString>> getSettings();
    QCoro::Task<void> pushSettings(QString settingsJson);
    // None when the service did not answer: the caller keeps what it has.
    QCoro::Task<std::optional<QStringList>> listBlocked();
    // The service's blocked list after the change; none when the service did not take it.
    QCoro::Task<std::optional<QStringList>> setBlocked(QString userId, bool blocked);
    QCoro::Task<std::optional<services::TotpEnrollment>> enrollTotp();
    QCoro::Task<bool> confirmTotp(QString code);
    QCoro::Task<bool> disableTotp(QString code);
    QCoro::Task<bool> fileReport(services::ReportFiling report);
    QCoro::Task<bool> appealStaffCase(QString caseId, QString text);
    // The own reports and notices; `announce` toasts what changed since the last load.
    QCoro::Task<void> loadMyReports(bool announce = false);
    QCoro::Task<void> loadMyNotices(bool announce = false);
    const QList<model::MyReport> &myReports() const { return m_myReports; }
    const QList<model::StaffNoticeView> &myNotices() const { return m_myNotices; }
    quint64 listsRevision() const { return m_listsRevision; }

    // The session ended: the lists go.
    void clear();

signals:
    void changed();

private:
    void notify();
    // The screen-error style: `busy` while the call runs, the failure text of `op` in the session's error,
    // notified on every path; none on failure or when the session changed meanwhile.
    template <typename T>
    QCoro::Task<std::optional<T>> screenCall(AccountOp op, std::function<QCoro::Task<services::Result<T>>()> start);
    // The account's authenticator flag after a confirm or disable that answered without the account.
    QCoro::Task<bool> setTotp(AccountOp op, bool enabled,
        std::function<QCoro::Task<services::Result<std::optional<model::AuthUser>>>()> start);

    AuthSession &m_session;
    QList<model::MyReport> m_myReports;
    QList<model::StaffNoticeView> m_myNotices;
    quint64 m_listsRevision = 0;
};

} // namespace state
