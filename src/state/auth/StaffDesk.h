#pragma once

#include "models/DeskCase.h"
#include "models/StaffActView.h"
#include "models/StaffContextLineView.h"
#include "models/StaffDossierView.h"
#include "models/StaffGrantView.h"
#include "services/account/AccountRecords.h"
#include "services/result/Result.h"
#include "util/Clock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <optional>

namespace state {

class AuthSession;

// The staff desk of a signed-in member of staff: the case queue and its actions, appeals, measures,
// dossiers, the journal and staff access.
class StaffDesk : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the session controller")

    Q_PROPERTY(bool staffUsersLoading READ staffUsersLoading NOTIFY changed)
    Q_PROPERTY(bool staffCasesLoading READ staffCasesLoading NOTIFY changed)
    Q_PROPERTY(QString staffCasesError READ staffCasesError NOTIFY changed)
    Q_PROPERTY(QString staffAdminError READ staffAdminError NOTIFY changed)
    // Raised once per replaced list of the desk.
    Q_PROPERTY(quint64 listsRevision READ listsRevision NOTIFY changed)

public:
    static constexpr qint64 kStaffRecheckSlackMs = 400;

    StaffDesk(AuthSession &session, util::Clock &clock, QObject *parent = nullptr);

    QCoro::Task<void> loadStaffCases(bool quiet = false);
    QCoro::Task<bool> claimStaffCase(QString caseId);
    QCoro::Task<bool> closeStaffCase(QString caseId, QString reply);
    QCoro::Task<void> loadStaffAppeals();
    QCoro::Task<bool> replyStaffAppeal(QString caseId, QString reply, bool lift);
    // The empty text on success, else the failure text (also shown as a toast).
    QCoro::Task<QString> applyStaffAction(QString caseId, QString action, qint64 durationMs, QString rule);
    QCoro::Task<std::optional<model::StaffDossierView>> loadStaffDossier(QString userId);
    QCoro::Task<QList<model::StaffContextLineView>> loadStaffContext(QString caseId);
    QCoro::Task<void> loadStaffActs();
    QCoro::Task<bool> setStaffVerified(QString userId, bool verified);
    QCoro::Task<void> loadUsers(QString query = {});
    QCoro::Task<bool> setStaffMask(QString userId, qint64 mask);
    QCoro::Task<void> loadStaffGrants();
    // The live stream's "staff_queue": the earliest running claim ends at untilMs.
    void onStaffQueue(qint64 untilMs);

    const QList<model::DeskCase> &staffCases() const { return m_staffCases; }
    const QList<model::DeskCase> &staffAppeals() const { return m_staffAppeals; }
    const QList<model::StaffActView> &staffActs() const { return m_staffActs; }
    const QList<services::AdminUser> &staffUsers() const { return m_staffUsers; }
    const QList<model::StaffGrantView> &staffGrants() const { return m_staffGrants; }
    bool staffUsersLoading() const { return m_staffUsersLoading; }
    bool staffCasesLoading() const { return m_staffCasesLoading; }
    QString staffCasesError() const { return m_staffCasesError.value_or(QString()); }
    QString staffAdminError() const { return m_staffAdminError.value_or(QString()); }
    qint64 staffRecheckAt() const { return m_staffRecheckAt; }
    quint64 listsRevision() const { return m_listsRevision; }

    // A toast of the session (a screen's own refusal).
    void toast(const QString &text);

    // The session ended: the lists, errors and the pending re-check go.
    void clear();

signals:
    void changed();

private:
    void notify();
    QString failureTextOf(const services::VoidResult &failure) const;
    // Loads one list of the desk into `list` (replaced on success); the outcome for the caller's own
    // failure style, none when the session changed meanwhile (nothing touched then).
    template <typename T>
    QCoro::Task<std::optional<services::VoidResult>> loadInto(
        QList<T> *list, QCoro::Task<services::Result<QList<T>>> call);
    // The same for a list whose failure is a toast; the desk announces a successful load.
    template <typename T> QCoro::Task<void> loadOrToast(QList<T> *list, QCoro::Task<services::Result<QList<T>>> call);
    // Toasts the failure or the success text, then awaits the reload the action needs.
    QCoro::Task<bool> caseAction(services::VoidResult result, QString successToast, int reload);

    AuthSession &m_session;
    util::Clock &m_clock;
    QList<services::AdminUser> m_staffUsers;
    bool m_staffUsersLoading = false;
    QList<model::StaffGrantView> m_staffGrants;
    QList<model::DeskCase> m_staffCases;
    QList<model::DeskCase> m_staffAppeals;
    QList<model::StaffActView> m_staffActs;
    bool m_staffCasesLoading = false;
    std::optional<QString> m_staffCasesError;
    std::optional<QString> m_staffAdminError;
    util::TimerHandle m_staffRecheck;
    qint64 m_staffRecheckAt = 0;
    quint64 m_listsRevision = 0;
};

} // namespace state
