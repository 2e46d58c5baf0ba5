/*
 * Sends the staff requests through the session's client and keeps the lists they return. List
 * loads run through loadInto, which drops an answer when the desk is gone or the session's epoch
 * has moved on; its callers then decide whether a failure becomes a stored error or a toast. Case
 * actions make the same two checks after their request, then report the outcome and reload the
 * list they changed. Dossier and context answers are handed to the caller and not stored. Replaced
 * lists raise m_listsRevision, and changed() follows from the caller once its flags are settled.
 */
#include "state/auth/StaffDesk.h"

#include "services/account/AccountClient.h"
#include "state/Detach.h"
#include "state/auth/AccountFailures.h"
#include "state/auth/AuthSession.h"

#include <QPointer>

namespace state {

namespace {

// Row limits handed to the list calls; loadUsers passes none.
constexpr int kCaseLimit = 80;
constexpr int kAppealLimit = 40;
constexpr int kJournalLimit = 80;
constexpr int kGrantLimit = 80;

// Values for caseAction's reload parameter, which is a plain int in the header because this enum
// is local to the source file.
enum Reload { NoReload, ReloadCases, ReloadAppeals };

} // namespace

// Session and clock are held by reference, so both must outlive the desk.
StaffDesk::StaffDesk(AuthSession &session, util::Clock &clock, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_clock(clock)
{ }

// Announces a change twice: to the desk's own listeners, then through the session.
void StaffDesk::notify()
{
    emit changed();
    m_session.notify();
}

// Emits nothing itself, so bound views see the emptied desk at the next changed().
void StaffDesk::clear()
{
    m_staffUsers.clear();
    m_staffAdminError.reset();
    m_staffGrants.clear();
    m_staffCases.clear();
    // Without the cancel, a pending re-check would still request the queue after the session
    // ended.
    m_staffRecheck.cancel();
    m_staffRecheckAt = 0;
    m_staffAppeals.clear();
    m_staffActs.clear();
    // A queue load dropped by the epoch check returns before it lowers this flag, so it is lowered
    // here.
    m_staffCasesLoading = false;
    m_staffCasesError.reset();
    ++m_listsRevision;
}

QString StaffDesk::failureTextOf(const services::VoidResult &failure) const
{
    return failureText(AccountOp::Report, failure);
}

// Has three outcomes: nullopt when the answer was dropped, a failure with the old list kept, or
// success with the list replaced. `list` points at a member of the desk, so it may be written only
// after the self check. The signal is left to the caller.
template <typename T>
QCoro::Task<std::optional<services::VoidResult>> StaffDesk::loadInto(
    QList<T> *list, QCoro::Task<services::Result<QList<T>>> call)
{
    QPointer self(this);
    // Read before the first suspension, so that a sign-out or a new session during the request
    // shows up as a different number.
    const quint64 epoch = m_session.epoch();
    auto result = co_await std::move(call);
    // The order matters: m_session is a member and must not be read once self is null.
    if (!self || m_session.epoch() != epoch)
        co_return std::nullopt;
    if (!result.ok())
        co_return result.template as<services::Done>();
    *list = std::move(*result.value);
    ++m_listsRevision;
    co_return services::VoidResult::success(services::Done{});
}

// A quiet load, used for background refreshes, skips the loading flag and the early signal, so the
// view does not change until the answer is in. A failure is stored in either mode.
QCoro::Task<void> StaffDesk::loadStaffCases(bool quiet)
{
    QPointer self(this);
    if (!quiet) {
        m_staffCasesLoading = true;
        m_staffCasesError.reset();
        notify();
    }
    const auto loaded = co_await loadInto(&m_staffCases, m_session.client().listStaffCases(kCaseLimit));
    if (!self || !loaded)
        co_return;
    if (!loaded->ok())
        m_staffCasesError = failureTextOf(*loaded); // the list stays as it was
    m_staffCasesLoading = false;
    notify();
}

// A failure with a negative code ends silently: no toast, no signal, and the old list stays.
template <typename T>
QCoro::Task<void> StaffDesk::loadOrToast(QList<T> *list, QCoro::Task<services::Result<QList<T>>> call)
{
    QPointer self(this);
    const auto loaded = co_await loadInto(list, std::move(call));
    if (!self || !loaded)
        co_return;
    if (!loaded->ok()) {
        if (loaded->code >= 0)
            m_session.toast(failureTextOf(*loaded));
        co_return;
    }
    notify();
}

// Not a coroutine itself; it passes on the task of loadOrToast, as loadStaffActs does.
QCoro::Task<void> StaffDesk::loadStaffAppeals()
{
    return loadOrToast(&m_staffAppeals, m_session.client().listStaffAppeals(kAppealLimit));
}

QCoro::Task<void> StaffDesk::loadStaffActs()
{
    return loadOrToast(&m_staffActs, m_session.client().listStaffActions(kJournalLimit));
}

// Failures go to staffAdminError instead of a toast, and the users found before stay listed. The
// query is taken by value because a coroutine can outlive its caller's argument.
QCoro::Task<void> StaffDesk::loadUsers(QString query)
{
    QPointer self(this);
    m_staffUsersLoading = true;
    m_staffAdminError.reset();
    notify();
    const auto loaded = co_await loadInto(&m_staffUsers, m_session.client().listUsers(query));
    if (!self || !loaded)
        co_return;
    if (!loaded->ok())
        m_staffAdminError = failureText(AccountOp::StaffAdmin, *loaded);
    m_staffUsersLoading = false;
    notify();
}

// Shares staffAdminError with loadUsers and setStaffMask: a failure here overwrites that text, a
// success leaves it as it is.
QCoro::Task<void> StaffDesk::loadStaffGrants()
{
    QPointer self(this);
    const auto loaded = co_await loadInto(&m_staffGrants, m_session.client().listStaffGrants(kGrantLimit));
    if (!self || !loaded)
        co_return;
    if (!loaded->ok())
        m_staffAdminError = failureText(AccountOp::StaffAdmin, *loaded);
    notify();
}

// Callers check self and the epoch first, since this touches the session at once. The returned
// bool speaks for the action alone: it is true even when the reload afterwards fails. Nothing of
// the desk is used after that reload, so no further self check is needed.
QCoro::Task<bool> StaffDesk::caseAction(services::VoidResult result, QString successToast, int reload)
{
    if (!result.ok()) {
        m_session.toast(failureTextOf(result));
        co_return false;
    }
    if (!successToast.isEmpty())
        m_session.toast(m_session.lookUp(successToast));
    if (reload == ReloadCases)
        co_await loadStaffCases();
    else if (reload == ReloadAppeals)
        co_await loadStaffAppeals();
    co_return true;
}

// The empty success text means that a claim is confirmed by the reloaded queue and not by a toast.
QCoro::Task<bool> StaffDesk::claimStaffCase(QString caseId)
{
    QPointer self(this);
    const quint64 epoch = m_session.epoch();
    auto result = co_await m_session.client().claimStaffCase(caseId);
    if (!self || m_session.epoch() != epoch)
        co_return false;
    const bool ok = co_await caseAction(result, QString(), ReloadCases);
    co_return ok;
}

QCoro::Task<bool> StaffDesk::closeStaffCase(QString caseId, QString reply)
{
    QPointer self(this);
    const quint64 epoch = m_session.epoch();
    auto result = co_await m_session.client().closeStaffCase(caseId, reply.trimmed());
    if (!self || m_session.epoch() != epoch)
        co_return false;
    const bool ok = co_await caseAction(result, QStringLiteral("Дело закрыто"), ReloadCases);
    co_return ok;
}

// Reloads the appeals and not the queue, because the answered case is in that list.
QCoro::Task<bool> StaffDesk::replyStaffAppeal(QString caseId, QString reply, bool lift)
{
    QPointer self(this);
    const quint64 epoch = m_session.epoch();
    auto result = co_await m_session.client().replyStaffAppeal(caseId, reply.trimmed(), lift);
    if (!self || m_session.epoch() != epoch)
        co_return false;
    const bool ok = co_await caseAction(
        result, lift ? QStringLiteral("Мера снята") : QStringLiteral("Ответ отправлен"), ReloadAppeals);
    co_return ok;
}

QCoro::Task<QString> StaffDesk::applyStaffAction(QString caseId, QString action, qint64 durationMs, QString rule)
{
    QPointer self(this);
    const quint64 epoch = m_session.epoch();
    auto result = co_await m_session.client().applyStaffAction(caseId, action, durationMs, rule.trimmed());
    if (!self || m_session.epoch() != epoch)
        co_return QString();
    if (!result.ok()) {
        // The text is both toasted and returned, so the screen can keep it beside the measure
        // after the toast is gone.
        const QString text = failureTextOf(result);
        m_session.toast(text);
        co_return text;
    }
    m_session.toast(m_session.lookUp(QStringLiteral("Мера применена")));
    // Quiet, so applying a measure does not raise the queue's loading flag.
    co_await loadStaffCases(true);
    co_return QString();
}

// Nothing is stored here, so an answer is returned even if the desk is gone by then; self is
// needed for the toast alone.
QCoro::Task<std::optional<model::StaffDossierView>> StaffDesk::loadStaffDossier(QString userId)
{
    QPointer self(this);
    auto result = co_await m_session.client().staffUserDossier(userId);
    if (result.ok())
        co_return *result.value;
    if (self && result.code >= 0)
        m_session.toast(failureTextOf(result.as<services::Done>()));
    co_return std::nullopt;
}

// A failure comes back as an empty list, the same value as an answer without lines.
QCoro::Task<QList<model::StaffContextLineView>> StaffDesk::loadStaffContext(QString caseId)
{
    QPointer self(this);
    auto result = co_await m_session.client().staffCaseContext(caseId);
    if (result.ok())
        co_return *result.value;
    if (self && result.code >= 0)
        m_session.toast(failureTextOf(result.as<services::Done>()));
    co_return QList<model::StaffContextLineView>{};
}

QCoro::Task<bool> StaffDesk::setStaffVerified(QString userId, bool verified)
{
    QPointer self(this);
    const quint64 epoch = m_session.epoch();
    auto result = co_await m_session.client().setStaffVerified(userId, verified);
    if (!self || m_session.epoch() != epoch)
        co_return false;
    // No desk list is reloaded; StaffDeskScreen::verify loads the dossier again itself.
    const bool ok = co_await caseAction(
        result, verified ? QStringLiteral("Галочка выдана") : QStringLiteral("Галочка снята"), NoReload);
    co_return ok;
}

QCoro::Task<bool> StaffDesk::setStaffMask(QString userId, qint64 mask)
{
    QPointer self(this);
    const quint64 epoch = m_session.epoch();
    m_staffAdminError.reset();
    notify();
    auto result = co_await m_session.client().setStaffMask(userId, mask);
    if (!self || m_session.epoch() != epoch)
        co_return false;
    if (!result.ok()) {
        // This code gets a toast in addition to the stored error text below.
        if (result.code == 9)
            m_session.toast(m_session.lookUp(QStringLiteral("Владельцу доступ не выдаётся")));
        m_staffAdminError = failureText(AccountOp::StaffAdmin, result);
        notify();
        co_return false;
    }
    const services::AdminUser updated = *result.value;
    // The returned record replaces the row with the same id, so the user list keeps its order and
    // needs no new request. If the id is not listed, the rows stay as they are.
    QList<services::AdminUser> users = m_staffUsers;
    for (auto &user : users) {
        if (user.id == updated.id)
            user = updated;
    }
    m_staffUsers = users;
    ++m_listsRevision;
    m_session.toast(m_session.lookUp(mask != 0 ? QStringLiteral("Доступ обновлён") : QStringLiteral("Доступ снят")));
    co_await loadStaffGrants();
    co_return true;
}

void StaffDesk::toast(const QString &text)
{
    m_session.toast(text);
}

// Reloads the queue now and once more when the earliest claim has run out. With now 1000 and
// untilMs 6000 the timer runs 5400 ms and fires at 6400, the slack putting it past the end of the
// claim. While 6000 is pending, a push for 8000 changes nothing, but one for 4000 replaces the
// timer.
void StaffDesk::onStaffQueue(qint64 untilMs)
{
    detach(loadStaffCases(true), QStringLiteral("Auth"));
    const qint64 now = m_clock.nowMs();
    if (now >= untilMs)
        return;
    if (m_staffRecheck.active() && m_staffRecheckAt != 0 && untilMs >= m_staffRecheckAt)
        return; // an earlier or equal re-check is already pending
    m_staffRecheckAt = untilMs;
    m_staffRecheck.cancel();
    m_staffRecheck = m_clock.after(untilMs - now + kStaffRecheckSlackMs, this, [this] {
        // Zero marks that no re-check is pending, so the next push can set one.
        m_staffRecheckAt = 0;
        detach(loadStaffCases(true), QStringLiteral("Auth"));
    });
}

} // namespace state
