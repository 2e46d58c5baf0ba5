/*
 * Carries out the account requests of a signed-in user through the session's client and turns each
 * result into what the page needs: a value, a failure text, a toast or a screen error. Calls that
 * drive a whole screen go through screenCall, which handles the session's busy flag and error; the
 * others leave both alone. The lists of own reports and notices are kept here and replaced as a
 * whole, with a revision raised each time. The session's epoch, read before a call and compared
 * after it, keeps a late answer from reaching another session.
 */
#include "state/auth/AccountActions.h"

#include "services/account/AccountClient.h"
#include "state/Detach.h"
#include "state/auth/AuthSession.h"

#include <QHash>
#include <QPointer>

namespace state {

namespace {

QString reportStatusLabel(const QString &status)
{
    if (status == QLatin1String("clear"))
        return QStringLiteral("Нарушения нет");
    if (status == QLatin1String("open"))
        return QStringLiteral("Принято");
    if (status == QLatin1String("action"))
        return QStringLiteral("Меры есть");
    // A status without a label here is shown as the service sent it.
    return status;
}

} // namespace

AccountActions::AccountActions(AuthSession &session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{ }

void AccountActions::notify()
{
    // The lists' readers listen to this object, the rest of the account's state to the session, so
    // both are told.
    emit changed();
    m_session.notify();
}

void AccountActions::clear()
{
    m_myReports.clear();
    m_myNotices.clear();
    ++m_listsRevision;
}

// Success clears busy but does not notify: the caller first stores what it got and then notifies
// once, so the page sees both changes together. The failure path notifies here. T may itself be an
// optional: then the outer none means failed or stale, and an inner none means the service agreed
// but sent no account.
template <typename T>
QCoro::Task<std::optional<T>> AccountActions::screenCall(
    AccountOp op, std::function<QCoro::Task<services::Result<T>>()> start)
{
    QPointer self(this);
    const quint64 epoch = m_session.epoch();
    m_session.setBusy(true);
    m_session.setScreenError(std::nullopt);
    m_session.notify();
    auto result = co_await start();
    // Busy and error are left as they are, since by now they belong to the session that replaced
    // this one.
    if (!self || m_session.epoch() != epoch)
        co_return std::nullopt; // an answer for a session that has ended
    m_session.setBusy(false);
    if (!result.ok()) {
        m_session.setScreenError(failureText(op, result));
        m_session.notify();
        co_return std::nullopt;
    }
    co_return std::move(*result.value);
}

QCoro::Task<std::optional<model::AuthUser>> AccountActions::updateProfile(services::ProfileUpdate profile)
{
    QPointer self(this);
    const std::function<QCoro::Task<services::Result<std::optional<model::AuthUser>>>()> start
        = [this, profile] { return m_session.client().updateProfile(profile); };
    auto saved = co_await screenCall<std::optional<model::AuthUser>>(AccountOp::UpdateProfile, start);
    if (!self || !saved)
        co_return std::nullopt;
    // A success without an account in the answer keeps the session's user as it was, and that user
    // is what the caller gets.
    if (*saved)
        m_session.setUser(**saved);
    m_session.notify();
    auto copy = m_session.user();
    co_return copy;
}

QCoro::Task<std::optional<services::UsernameCheck>> AccountActions::checkUsername(QString username, QString chatId)
{
    // This goes past screenCall, so checking a name while the user types neither sets busy nor
    // wipes an error on the screen.
    auto result = co_await m_session.client().checkUsername(username, chatId);
    if (!result.ok())
        co_return std::nullopt;
    co_return *result.value;
}

QCoro::Task<std::optional<QString>> AccountActions::changePassword(QString oldPassword, QString newPassword)
{
    auto result = co_await m_session.client().changePassword(oldPassword, newPassword);
    // The optional holds the failure, so the sense is reversed: none is the good outcome.
    // deleteAccount answers in the same way.
    if (result.ok())
        co_return std::nullopt;
    co_return failureText(AccountOp::ChangePassword, result);
}

QCoro::Task<QList<model::SessionInfo>> AccountActions::listSessions()
{
    auto result = co_await m_session.client().listSessions();
    // A failure looks the same to the caller as an account without sessions.
    if (!result.ok())
        co_return QList<model::SessionInfo>{};
    co_return *result.value;
}

QCoro::Task<QList<model::SessionInfo>> AccountActions::revokeSession(QString id)
{
    QPointer self(this);
    auto result = co_await m_session.client().revokeSession(id);
    // The answer to a revocation is the list after it, so success needs no second request. After a
    // failure the list is read anew, because the one on the page may be out of date.
    if (result.ok())
        co_return *result.value;
    if (!self)
        co_return QList<model::SessionInfo>{};
    m_session.toast(failureText(AccountOp::RevokeSession, result));
    auto fresh = co_await listSessions();
    co_return fresh;
}

QCoro::Task<std::optional<QString>> AccountActions::deleteAccount(QString password)
{
    auto result = co_await m_session.client().deleteAccount(password);
    if (result.ok())
        co_return std::nullopt;
    co_return failureText(AccountOp::DeleteAccount, result);
}

QCoro::Task<std::optional<QString>> AccountActions::getSettings()
{
    auto result = co_await m_session.client().getSettings();
    if (!result.ok())
        co_return std::nullopt;
    co_return *result.value;
}

QCoro::Task<void> AccountActions::pushSettings(QString settingsJson)
{
    auto result = co_await m_session.client().updateSettings(settingsJson);
    Q_UNUSED(result); // the next push carries the settings again
}

QCoro::Task<std::optional<QStringList>> AccountActions::listBlocked()
{
    auto result = co_await m_session.client().listBlocked();
    if (!result.ok())
        co_return std::nullopt;
    QStringList ids = *result.value;
    co_return ids;
}

QCoro::Task<std::optional<QStringList>> AccountActions::setBlocked(QString userId, bool blocked)
{
    auto result = co_await m_session.client().setBlocked(userId, blocked);
    if (!result.ok())
        co_return std::nullopt;
    QStringList ids = *result.value;
    co_return ids;
}

QCoro::Task<std::optional<services::TotpEnrollment>> AccountActions::enrollTotp()
{
    QPointer self(this);
    const std::function<QCoro::Task<services::Result<services::TotpEnrollment>>()> start
        = [this] { return m_session.client().enrollTotp(); };
    auto enrolment = co_await screenCall<services::TotpEnrollment>(AccountOp::EnrollTotp, start);
    // A failure has already been notified by screenCall, so this covers the success, where busy
    // was just cleared.
    if (self && enrolment)
        m_session.notify();
    co_return enrolment;
}

// Shared end of confirmTotp and disableTotp. An account in the answer replaces the user; without
// one, the current user is copied with the flag set to `enabled`, so the page shows the new state
// either way. False stands for a failure, a changed session or a destroyed object.
QCoro::Task<bool> AccountActions::setTotp(
    AccountOp op, bool enabled, std::function<QCoro::Task<services::Result<std::optional<model::AuthUser>>>()> start)
{
    QPointer self(this);
    auto answer = co_await screenCall<std::optional<model::AuthUser>>(op, std::move(start));
    if (!self || !answer)
        co_return false;
    if (*answer)
        m_session.setUser(**answer);
    else if (const auto &user = m_session.user())
        m_session.setUser(user->copyWith({.totpEnabled = enabled}));
    m_session.notify();
    co_return true;
}

QCoro::Task<bool> AccountActions::confirmTotp(QString code)
{
    // A named local: g++ 12 destroys the captures of a lambda written inside a co_await expression twice.
    std::function<QCoro::Task<services::Result<std::optional<model::AuthUser>>>()> start
        = [this, code] { return m_session.client().confirmTotp(code); };
    co_return co_await setTotp(AccountOp::ConfirmTotp, true, std::move(start));
}

QCoro::Task<bool> AccountActions::disableTotp(QString code)
{
    std::function<QCoro::Task<services::Result<std::optional<model::AuthUser>>>()> start
        = [this, code] { return m_session.client().disableTotp(code); };
    co_return co_await setTotp(AccountOp::DisableTotp, false, std::move(start));
}

QCoro::Task<bool> AccountActions::fileReport(services::ReportFiling report)
{
    QPointer self(this);
    auto result = co_await m_session.client().fileReport(std::move(report));
    if (!self)
        co_return false;
    if (!result.ok()) {
        m_session.toast(failureText(AccountOp::Report, result));
        co_return false;
    }
    // A true value means the report joined a case that was already open, and the user is told so.
    m_session.toast(
        m_session.lookUp(*result.value ? QStringLiteral("Жалоба добавлена к уже открытому делу")
                                       : QStringLiteral("Жалоба отправлена. Статус — в меню, «Мои жалобы»")));
    // Detached, so the caller can close its page without waiting for the list. appealStaffCase
    // awaits its reload instead, and its caller resumes with the notices already read.
    detach(loadMyReports(), QStringLiteral("Auth"));
    co_return true;
}

QCoro::Task<bool> AccountActions::appealStaffCase(QString caseId, QString text)
{
    QPointer self(this);
    auto result = co_await m_session.client().appealStaffCase(caseId, text.trimmed());
    if (!self)
        co_return false;
    if (!result.ok()) {
        m_session.toast(failureText(AccountOp::Report, result));
        co_return false;
    }
    m_session.toast(m_session.lookUp(QStringLiteral("Апелляция отправлена")));
    co_await loadMyNotices();
    co_return true;
}

// A failed or stale answer leaves the old list in place. The toasts compare by caseId, and a
// report that was not in the list before is skipped, as the user has just filed it or is seeing it
// for the first time.
QCoro::Task<void> AccountActions::loadMyReports(bool announce)
{
    if (!m_session.signedIn())
        co_return;
    QPointer self(this);
    const quint64 epoch = m_session.epoch();
    auto result = co_await m_session.client().listMyReports();
    if (!self || m_session.epoch() != epoch || !m_session.signedIn() || !result.ok())
        co_return;
    // Built after the await, so if another load finished meanwhile, the comparison is with its
    // list and the same change is not announced twice.
    QHash<QString, model::MyReport> before;
    for (const auto &report : std::as_const(m_myReports))
        before.insert(report.caseId, report);
    m_myReports = *result.value;
    ++m_listsRevision;
    notify();
    if (!announce)
        co_return;
    for (const auto &report : std::as_const(m_myReports)) {
        const auto old = before.constFind(report.caseId);
        if (old == before.cend())
            continue;
        if (old->reply == report.reply && old->status == report.status)
            continue;
        // One toast per report, and a new reply wins over a new status. Going from "open" to
        // "action" with no reply toasts "Меры есть"; if a reply came along with it, the reply
        // alone is shown.
        if (!report.reply.isEmpty() && report.reply != old->reply)
            m_session.toast(report.reply);
        else
            m_session.toast(m_session.lookUp(reportStatusLabel(report.status)));
    }
}

// Works as loadMyReports does, but here a notice that was not in the list before is announced too,
// by its rule text. A first load with `announce` set would therefore toast every notice that has a
// rule.
QCoro::Task<void> AccountActions::loadMyNotices(bool announce)
{
    if (!m_session.signedIn())
        co_return;
    QPointer self(this);
    const quint64 epoch = m_session.epoch();
    auto result = co_await m_session.client().listMyNotices();
    if (!self || m_session.epoch() != epoch || !m_session.signedIn() || !result.ok())
        co_return;
    QHash<QString, model::StaffNoticeView> before;
    for (const auto &notice : std::as_const(m_myNotices))
        before.insert(notice.caseId, notice);
    m_myNotices = *result.value;
    ++m_listsRevision;
    notify();
    if (!announce)
        co_return;
    for (const auto &notice : std::as_const(m_myNotices)) {
        const auto old = before.constFind(notice.caseId);
        if (old != before.cend()) {
            // The appeal's answer is announced when it first appears; later edits of it are stored
            // without a toast.
            if (old->appealReply.isEmpty() && !notice.appealReply.isEmpty())
                m_session.toast(notice.appealReply);
        } else if (!notice.rule.isEmpty()) {
            m_session.toast(notice.rule);
        }
    }
}

} // namespace state
