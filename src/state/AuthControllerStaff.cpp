// Staff desk data of the session controller: the case queue, appeals, measures, dossiers, the journal and
// staff access.
#include "services/account/AccountClient.h"
#include "state/AccountFailures.h"
#include "state/AuthController.h"
#include "state/Detach.h"

namespace state {

namespace {

// Sent with each list request as its limit. No further page is requested, so these also bound what
// the desk asks for at once.
constexpr int kCaseLimit = 80;
constexpr int kAppealLimit = 40;
constexpr int kJournalLimit = 80;
constexpr int kGrantLimit = 80;

// Unscoped on purpose of use: the header declares the parameter as a plain int and cannot see this
// type, so the values must convert implicitly.
enum Reload { NoReload, ReloadCases, ReloadAppeals };

} // namespace

// Desk failures share the wording of the report operation, while user search and staff access use
// StaffAdmin. Results that carry a value are first reduced with as<services::Done>() to fit the
// parameter.
QString AuthController::staffFailureText(const services::VoidResult &failure) const
{
    return failureText(AccountOp::Report, failure);
}

// A quiet load is for refreshes the user did not ask for: it neither raises the loading flag nor
// clears the error at the start. A failure is still recorded in staffCasesError in both modes.
QCoro::Task<void> AuthController::loadStaffCases(bool quiet)
{
    QPointer self(this);
    const quint64 epoch = m_epoch;
    if (!quiet) {
        m_staffCasesLoading = true;
        m_staffCasesError.reset();
        notify();
    }
    auto result = co_await m_client->listStaffCases(kCaseLimit);
    if (!self || m_epoch != epoch)
        co_return;
    if (result.ok()) {
        m_staffCases = *result.value;
        setLists();
    } else {
        m_staffCasesError = staffFailureText(result.as<services::Done>()); // the list stays as it was
    }
    m_staffCasesLoading = false;
    notify();
}

// The common end of the case actions: toast the outcome, then reload the list it affects. It takes
// a finished result and does not check the epoch for it, so callers must do that before passing it
// in. The reload is awaited, so true arrives after the list has been requested again, and a failed
// reload does not turn it into false.
QCoro::Task<bool> AuthController::staffCaseAction(services::VoidResult result, QString successToast, int reload)
{
    QPointer self(this);
    if (!result.ok()) {
        toast(staffFailureText(result));
        co_return false;
    }
    if (!successToast.isEmpty())
        toast(lookUp(successToast));
    if (reload == ReloadCases)
        co_await loadStaffCases();
    else if (reload == ReloadAppeals)
        co_await loadStaffAppeals();
    co_return true;
}

QCoro::Task<bool> AuthController::claimStaffCase(QString caseId)
{
    QPointer self(this);
    const quint64 epoch = m_epoch;
    auto result = co_await m_client->claimStaffCase(caseId);
    if (!self || m_epoch != epoch)
        co_return false;
    // The empty text means no success toast; the reloaded queue is the only sign of a claim.
    const bool ok = co_await staffCaseAction(result, QString(), ReloadCases);
    co_return ok;
}

QCoro::Task<bool> AuthController::closeStaffCase(QString caseId, QString reply)
{
    QPointer self(this);
    const quint64 epoch = m_epoch;
    auto result = co_await m_client->closeStaffCase(caseId, reply.trimmed());
    if (!self || m_epoch != epoch)
        co_return false;
    const bool ok = co_await staffCaseAction(result, QStringLiteral("Дело закрыто"), ReloadCases);
    co_return ok;
}

QCoro::Task<void> AuthController::loadStaffAppeals()
{
    QPointer self(this);
    const quint64 epoch = m_epoch;
    auto result = co_await m_client->listStaffAppeals(kAppealLimit);
    if (!self || m_epoch != epoch)
        co_return;
    if (!result.ok()) {
        // Failures with a negative code end without a toast. Either way the earlier appeals stay
        // in place.
        if (result.code >= 0)
            toast(staffFailureText(result.as<services::Done>()));
        co_return;
    }
    m_staffAppeals = *result.value;
    setLists();
    notify();
}

QCoro::Task<bool> AuthController::replyStaffAppeal(QString caseId, QString reply, bool lift)
{
    QPointer self(this);
    const quint64 epoch = m_epoch;
    auto result = co_await m_client->replyStaffAppeal(caseId, reply.trimmed(), lift);
    if (!self || m_epoch != epoch)
        co_return false;
    const bool ok = co_await staffCaseAction(
        result, lift ? QStringLiteral("Мера снята") : QStringLiteral("Ответ отправлен"), ReloadAppeals);
    co_return ok;
}

// An empty text also comes back when the session changed during the call, since there is then
// nothing to show. A failure text is both toasted and returned, so a caller that toasts it again
// would show it twice.
QCoro::Task<QString> AuthController::applyStaffAction(QString caseId, QString action, qint64 durationMs, QString rule)
{
    QPointer self(this);
    const quint64 epoch = m_epoch;
    auto result = co_await m_client->applyStaffAction(caseId, action, durationMs, rule.trimmed());
    if (!self || m_epoch != epoch)
        co_return QString();
    if (!result.ok()) {
        const QString text = staffFailureText(result);
        toast(text);
        co_return text;
    }
    toast(lookUp(QStringLiteral("Мера применена")));
    // Quiet, so the queue is refreshed without raising the loading flag.
    co_await loadStaffCases(true);
    co_return QString();
}

// The dossier goes straight to the caller and is not stored, so no epoch is compared; the pointer
// check only guards the toast.
QCoro::Task<std::optional<util::StaffDossierView>> AuthController::loadStaffDossier(QString userId)
{
    QPointer self(this);
    auto result = co_await m_client->staffUserDossier(userId);
    if (result.ok())
        co_return *result.value;
    if (self && result.code >= 0)
        toast(staffFailureText(result.as<services::Done>()));
    co_return std::nullopt;
}

QCoro::Task<QList<util::StaffContextLineView>> AuthController::loadStaffContext(QString caseId)
{
    QPointer self(this);
    auto result = co_await m_client->staffCaseContext(caseId);
    if (result.ok())
        co_return *result.value;
    if (self && result.code >= 0)
        toast(staffFailureText(result.as<services::Done>()));
    // The caller gets the same empty list for a failure as for a case without context lines.
    co_return QList<util::StaffContextLineView>{};
}

QCoro::Task<void> AuthController::loadStaffActs()
{
    QPointer self(this);
    const quint64 epoch = m_epoch;
    auto result = co_await m_client->listStaffActions(kJournalLimit);
    if (!self || m_epoch != epoch)
        co_return;
    if (!result.ok()) {
        if (result.code >= 0)
            toast(staffFailureText(result.as<services::Done>()));
        co_return;
    }
    m_staffActs = *result.value;
    setLists();
    notify();
}

QCoro::Task<bool> AuthController::setStaffVerified(QString userId, bool verified)
{
    QPointer self(this);
    const quint64 epoch = m_epoch;
    auto result = co_await m_client->setStaffVerified(userId, verified);
    if (!self || m_epoch != epoch)
        co_return false;
    // No list is reloaded after this change, so a view that shows the mark has to update itself.
    const bool ok = co_await staffCaseAction(
        result, verified ? QStringLiteral("Галочка выдана") : QStringLiteral("Галочка снята"), NoReload);
    co_return ok;
}

// Failures go to staffAdminError instead of a toast, and the users found before stay listed.
QCoro::Task<void> AuthController::loadUsers(QString query)
{
    QPointer self(this);
    const quint64 epoch = m_epoch;
    m_staffUsersLoading = true;
    m_staffAdminError.reset();
    notify();
    auto result = co_await m_client->listUsers(query);
    if (!self || m_epoch != epoch)
        co_return;
    if (result.ok()) {
        m_staffUsers = *result.value;
        setLists();
    } else {
        m_staffAdminError = failureText(AccountOp::StaffAdmin, result);
    }
    m_staffUsersLoading = false;
    notify();
}

QCoro::Task<bool> AuthController::setStaffMask(QString userId, qint64 mask)
{
    QPointer self(this);
    const quint64 epoch = m_epoch;
    m_staffAdminError.reset();
    notify();
    auto result = co_await m_client->setStaffMask(userId, mask);
    if (!self || m_epoch != epoch)
        co_return false;
    if (!result.ok()) {
        // Code 9 gets a toast of its own in addition to the error text; other failures only set
        // the error.
        if (result.code == 9)
            toast(lookUp(QStringLiteral("Владельцу доступ не выдаётся")));
        m_staffAdminError = failureText(AccountOp::StaffAdmin, result);
        notify();
        co_return false;
    }
    const services::AdminUser updated = *result.value;
    // The changed account is replaced in a copy of the current list, which keeps the search result
    // and its order without a new query. If the account is not listed, the rows stay as they were.
    QList<services::AdminUser> users = m_staffUsers;
    for (auto &user : users) {
        if (user.id == updated.id)
            user = updated;
    }
    m_staffUsers = users;
    setLists();
    toast(lookUp(mask != 0 ? QStringLiteral("Доступ обновлён") : QStringLiteral("Доступ снят")));
    // The updated users have not been announced yet. This relies on the notify() at the end of
    // loadStaffGrants(), which runs whether the grants load or fail.
    co_await loadStaffGrants();
    co_return true;
}

QCoro::Task<void> AuthController::loadStaffGrants()
{
    QPointer self(this);
    const quint64 epoch = m_epoch;
    auto result = co_await m_client->listStaffGrants(kGrantLimit);
    if (!self || m_epoch != epoch)
        co_return;
    if (result.ok()) {
        m_staffGrants = *result.value;
        setLists();
    } else {
        m_staffAdminError = failureText(AccountOp::StaffAdmin, result);
    }
    notify();
}

// Reloads the queue at once and sets one timer for the moment the earliest claim runs out, so the
// desk is refreshed then even if no further event comes.
void AuthController::onStaffQueue(qint64 untilMs)
{
    detach(loadStaffCases(true), QStringLiteral("Auth"));
    const qint64 now = m_clock.nowMs();
    // An end that has already passed needs no timer, as the reload above covers it. A timer set
    // earlier keeps running.
    if (now >= untilMs)
        return;
    // One timer is kept, for the earliest known end. With 5000 pending, an event for 7000 changes
    // nothing, while one for 3000 replaces the timer. The stored value is the claim's end without
    // the slack, so both sides compare alike.
    if (m_staffRecheck.active() && m_staffRecheckAt != 0 && untilMs >= m_staffRecheckAt)
        return; // an earlier or equal re-check is already pending
    m_staffRecheckAt = untilMs;
    m_staffRecheck.cancel();
    // The slack places the reload after the claim's end: at now = 1000 with an end of 3000 the
    // delay is 2400 ms, so it runs at 3400.
    m_staffRecheck = m_clock.after(untilMs - now + kStaffRecheckSlackMs, this, [this] {
        // Zero marks that no re-check is pending, so the next event can set a timer whatever its
        // end.
        m_staffRecheckAt = 0;
        detach(loadStaffCases(true), QStringLiteral("Auth"));
    });
}

} // namespace state
