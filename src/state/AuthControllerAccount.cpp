// Account operations of the session controller. Each failure shows in its operation's style, whose texts
// come from the one rule table (AccountFailures).
#include "services/account/AccountClient.h"
#include "state/AccountFailures.h"
#include "state/AuthController.h"
#include "state/Detach.h"

#include <QHash>

namespace state {

namespace {

// Gives the source text of a status label, which the caller still passes through lookUp. A status
// outside the three known ones comes back unchanged, so the user then sees the raw word rather
// than an empty toast.
QString reportStatusLabel(const QString &status)
{
    if (status == QLatin1String("clear"))
        return QStringLiteral("Нарушения нет");
    if (status == QLatin1String("open"))
        return QStringLiteral("Принято");
    if (status == QLatin1String("action"))
        return QStringLiteral("Меры есть");
    return status;
}

} // namespace

QCoro::Task<void> AuthController::refreshMe()
{
    // applyMe leaves the session signed in when it succeeds, so a refresh may only start from a
    // session that already is.
    if (!m_token || m_status != AuthStatus::SignedIn)
        co_return;
    // The controller can be destroyed while the call is suspended. The QPointer then reads null,
    // and no member may be touched after a co_await before it has been checked.
    QPointer self(this);
    auto result = co_await applyMe();
    if (self && result.ok())
        notify();
}

// The shared path of calls that drive `busy` and `error`. None means failed or outdated, and the
// failure text has then already been announced. On success the busy flag is lowered but not
// announced: the caller first stores its answer and then calls notify(), so views see both changes
// at once. The body sits in this source file, so only code here can instantiate it.
template <typename T>
QCoro::Task<std::optional<T>> AuthController::screenCall(
    AccountOp op, std::function<QCoro::Task<services::Result<T>>()> start)
{
    QPointer self(this);
    const quint64 epoch = m_epoch;
    m_busy = true;
    m_error.reset();
    notify();
    auto result = co_await start();
    // Busy and error are left alone here, because after an epoch change they belong to the next
    // session.
    if (!self || m_epoch != epoch)
        co_return std::nullopt; // an answer for a session that has ended
    m_busy = false;
    if (!result.ok()) {
        m_error = failureText(op, result);
        notify();
        co_return std::nullopt;
    }
    co_return std::move(*result.value);
}

QCoro::Task<std::optional<model::AuthUser>> AuthController::updateProfile(services::ProfileUpdate profile)
{
    QPointer self(this);
    // T is itself an optional here, so the answer has two levels. The named std::function also
    // keeps the captured profile alive in this coroutine until the call has finished.
    const std::function<QCoro::Task<services::Result<std::optional<model::AuthUser>>>()> start
        = [this, profile] { return m_client->updateProfile(profile); };
    auto saved = co_await screenCall<std::optional<model::AuthUser>>(AccountOp::UpdateProfile, start);
    if (!self || !saved)
        co_return std::nullopt;
    // The outer optional tells whether the call succeeded, the inner one whether the answer
    // carried a profile. A success without a profile keeps the current user and returns that one.
    if (*saved)
        m_user = **saved;
    notify();
    auto copy = m_user;
    co_return copy;
}

// Failure is silent: none comes back and neither `error` nor a toast is set. Only local values are
// used after the await, so no QPointer is needed.
QCoro::Task<std::optional<services::UsernameCheck>> AuthController::checkUsername(QString username, QString chatId)
{
    auto result = co_await m_client->checkUsername(username, chatId);
    if (!result.ok())
        co_return std::nullopt;
    co_return *result.value;
}

// The meaning of the optional is reversed against the calls above: a value is the failure text.
// `busy` and `error` stay untouched, so the caller shows the text itself.
QCoro::Task<std::optional<QString>> AuthController::changePassword(QString oldPassword, QString newPassword)
{
    auto result = co_await m_client->changePassword(oldPassword, newPassword);
    if (result.ok())
        co_return std::nullopt;
    co_return failureText(AccountOp::ChangePassword, result);
}

QCoro::Task<QList<model::SessionInfo>> AuthController::listSessions()
{
    auto result = co_await m_client->listSessions();
    // A failed call gives an empty list, the same as an answer with no sessions.
    if (!result.ok())
        co_return QList<model::SessionInfo>{};
    co_return *result.value;
}

// The answer to a successful call is already the list to show. After a failure the text is toasted
// and the list is fetched anew, so the caller still gets the current sessions, or an empty list if
// that fetch fails too.
QCoro::Task<QList<model::SessionInfo>> AuthController::revokeSession(QString id)
{
    QPointer self(this);
    auto result = co_await m_client->revokeSession(id);
    if (result.ok())
        co_return *result.value;
    if (!self)
        co_return QList<model::SessionInfo>{};
    toast(failureText(AccountOp::RevokeSession, result));
    auto fresh = co_await listSessions();
    co_return fresh;
}

// Only reports the outcome. Success does not end the session here; token, user and status stay as
// they are when this returns.
QCoro::Task<std::optional<QString>> AuthController::deleteAccount(QString password)
{
    auto result = co_await m_client->deleteAccount(password);
    if (result.ok())
        co_return std::nullopt;
    co_return failureText(AccountOp::DeleteAccount, result);
}

QCoro::Task<std::optional<QString>> AuthController::getSettings()
{
    auto result = co_await m_client->getSettings();
    if (!result.ok())
        co_return std::nullopt;
    co_return *result.value;
}

QCoro::Task<void> AuthController::pushSettings(QString settingsJson)
{
    auto result = co_await m_client->updateSettings(settingsJson);
    Q_UNUSED(result); // the next push carries the settings again
}

QCoro::Task<QStringList> AuthController::listBlocked()
{
    auto result = co_await m_client->listBlocked();
    if (!result.ok())
        co_return QStringList{};
    co_return *result.value;
}

// Returns the block list that came with the answer, so no separate listBlocked() call follows. A
// failure gives an empty list without a toast.
QCoro::Task<QStringList> AuthController::setBlocked(QString userId, bool blocked)
{
    auto result = co_await m_client->setBlocked(userId, blocked);
    if (!result.ok())
        co_return QStringList{};
    co_return *result.value;
}

// Fetches the enrolment data only. The user's totpEnabled flag is first changed by confirmTotp(),
// once a code has been accepted.
QCoro::Task<std::optional<services::TotpEnrollment>> AuthController::enrollTotp()
{
    QPointer self(this);
    const std::function<QCoro::Task<services::Result<services::TotpEnrollment>>()> start
        = [this] { return m_client->enrollTotp(); };
    auto enrolment = co_await screenCall<services::TotpEnrollment>(AccountOp::EnrollTotp, start);
    if (self && enrolment)
        notify();
    co_return enrolment;
}

QCoro::Task<bool> AuthController::confirmTotp(QString code)
{
    QPointer self(this);
    const std::function<QCoro::Task<services::Result<std::optional<model::AuthUser>>>()> start
        = [this, code] { return m_client->confirmTotp(code); };
    auto answer = co_await screenCall<std::optional<model::AuthUser>>(AccountOp::ConfirmTotp, start);
    if (!self || !answer)
        co_return false;
    // When the answer has no profile, the flag is set on the local copy, so views show the new
    // state without a refreshMe(). With no user loaded there is nothing to change, and the call
    // still counts as a success.
    if (*answer)
        m_user = **answer;
    else if (m_user)
        m_user = m_user->copyWith({.totpEnabled = true});
    notify();
    co_return true;
}

QCoro::Task<bool> AuthController::disableTotp(QString code)
{
    QPointer self(this);
    const std::function<QCoro::Task<services::Result<std::optional<model::AuthUser>>>()> start
        = [this, code] { return m_client->disableTotp(code); };
    auto answer = co_await screenCall<std::optional<model::AuthUser>>(AccountOp::DisableTotp, start);
    if (!self || !answer)
        co_return false;
    if (*answer)
        m_user = **answer;
    else if (m_user)
        m_user = m_user->copyWith({.totpEnabled = false});
    notify();
    co_return true;
}

QCoro::Task<bool> AuthController::fileReport(services::ReportFiling report)
{
    QPointer self(this);
    auto result = co_await m_client->fileReport(std::move(report));
    if (!self)
        co_return false;
    if (!result.ok()) {
        toast(failureText(AccountOp::Report, result));
        co_return false;
    }
    // The value of a successful answer is a flag: true means the report joined a case that was
    // already open.
    toast(lookUp(*result.value ? QStringLiteral("Жалоба добавлена к уже открытому делу")
                               : QStringLiteral("Жалоба отправлена. Статус — в меню, «Мои жалобы»")));
    // Runs in the background, so the caller gets its true without waiting for the list.
    // appealStaffCase() below awaits its reload instead.
    detach(loadMyReports(), QStringLiteral("Auth"));
    co_return true;
}

QCoro::Task<bool> AuthController::appealStaffCase(QString caseId, QString text)
{
    QPointer self(this);
    auto result = co_await m_client->appealStaffCase(caseId, text.trimmed());
    if (!self)
        co_return false;
    if (!result.ok()) {
        toast(failureText(AccountOp::Report, result));
        co_return false;
    }
    toast(lookUp(QStringLiteral("Апелляция отправлена")));
    co_await loadMyNotices();
    co_return true;
}

// Replaces the list of own reports and, with `announce`, toasts what changed against the list held
// before. A failed call keeps the old list and says nothing.
QCoro::Task<void> AuthController::loadMyReports(bool announce)
{
    if (!m_token || m_status != AuthStatus::SignedIn)
        co_return;
    QPointer self(this);
    const quint64 epoch = m_epoch;
    auto result = co_await m_client->listMyReports();
    if (!self || m_epoch != epoch || m_status != AuthStatus::SignedIn || !result.ok())
        co_return;
    // The old entries are indexed by case before the list is replaced; afterwards there would be
    // nothing left to compare with.
    QHash<QString, util::MyReport> before;
    for (const auto &report : std::as_const(m_myReports))
        before.insert(report.caseId, report);
    m_myReports = *result.value;
    setLists();
    notify();
    if (!announce)
        co_return;
    for (const auto &report : std::as_const(m_myReports)) {
        const auto old = before.constFind(report.caseId);
        // A case that was not in the old list is no change, so the first load into an empty list
        // toasts nothing even with `announce`.
        if (old == before.cend())
            continue;
        if (old->reply == report.reply && old->status == report.status)
            continue;
        // At most one toast per report, and a new reply wins over a new status. From "open" with
        // no reply to "action" with no reply, the status label is shown; if a reply came along
        // with it, only the reply is shown.
        if (!report.reply.isEmpty() && report.reply != old->reply)
            toast(report.reply);
        else
            toast(lookUp(reportStatusLabel(report.status)));
    }
}

// Works like loadMyReports(), but a notice with a case not seen before is announced too.
QCoro::Task<void> AuthController::loadMyNotices(bool announce)
{
    if (!m_token || m_status != AuthStatus::SignedIn)
        co_return;
    QPointer self(this);
    const quint64 epoch = m_epoch;
    auto result = co_await m_client->listMyNotices();
    if (!self || m_epoch != epoch || m_status != AuthStatus::SignedIn || !result.ok())
        co_return;
    QHash<QString, util::StaffNoticeView> before;
    for (const auto &notice : std::as_const(m_myNotices))
        before.insert(notice.caseId, notice);
    m_myNotices = *result.value;
    setLists();
    notify();
    if (!announce)
        co_return;
    for (const auto &notice : std::as_const(m_myNotices)) {
        const auto old = before.constFind(notice.caseId);
        // A known case is announced only when its appeal reply goes from empty to filled; a later
        // change of that reply stays silent. A new case shows its rule, so a first load with
        // `announce` toasts each notice that has one.
        if (old != before.cend()) {
            if (old->appealReply.isEmpty() && !notice.appealReply.isEmpty())
                toast(notice.appealReply);
        } else if (!notice.rule.isEmpty()) {
            toast(notice.rule);
        }
    }
}

} // namespace state
