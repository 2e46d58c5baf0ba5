// Password reset and QR login of the session controller.
#include "services/account/AccountClient.h"
#include "state/Detach.h"
#include "state/auth/AuthController.h"
#include "state/auth/AuthErrorTexts.h"

using services::Done;

namespace state {

// The reset runs through three steps: this request stores the challenge id and address,
// confirmPasswordReset answers that challenge, and resendPasswordResetCode repeats this call with
// the stored address. True comes back only when a challenge was stored.
QCoro::Task<bool> AuthController::requestPasswordReset(QString email)
{
    QPointer self(this);
    const quint64 epoch = m_epoch;
    m_busy = true;
    m_error.reset();
    m_resetCodeSpent = false;
    notify();
    const QString captcha = co_await captchaToken();
    auto result = co_await m_client->requestPasswordReset(email, captcha);
    // The answer is dropped if the controller was destroyed or the session changed while the call
    // was out. `self` is tested first because m_epoch is itself a member.
    if (!self || m_epoch != epoch)
        co_return false;
    if (result.ok()) {
        // An answer "abc|123" gives the id "abc" and the test code "123"; a plain "abc" carries no
        // code, so one left from an earlier request is cleared below.
        const auto [id, code] = splitPendingToken(*result.value);
        m_resetChallengeId = id;
        m_resetEmail = email;
        if (code && m_showTestCodes) {
            m_debugCode = code;
            toast(lookUp(QStringLiteral("Тестовый код: ")) + *code);
        } else {
            m_debugCode.reset();
        }
        m_busy = false;
        notify();
        co_return true;
    }
    const bool banned = co_await ifPermanentBan(result.as<Done>());
    if (!self)
        co_return false;
    // A ban leaves m_error to ifPermanentBan. Otherwise a negative code, which is no status of the
    // service, gets the generic text.
    if (!banned)
        m_error = result.code >= 0 ? mapPasswordResetRequestError(AuthFailure::of(result)) : kGenericError;
    m_busy = false;
    notify();
    co_return false;
}

QCoro::Task<bool> AuthController::resendPasswordResetCode()
{
    QPointer self(this);
    if (!m_resetEmail || m_resetEmail->isEmpty()) {
        m_error = QStringLiteral("Сессия истекла, запросите код ещё раз");
        notify();
        co_return false;
    }
    // The address is passed by value, so the coroutine keeps its copy even if m_resetEmail is
    // reset while the request is out.
    const bool sent = co_await requestPasswordReset(*m_resetEmail);
    if (!self)
        co_return false;
    // When a test code is present, requestPasswordReset has already shown it in a toast, so a
    // second one is skipped.
    if (sent && (!m_debugCode || m_debugCode->isEmpty()))
        toast(lookUp(QStringLiteral("Код отправлен повторно")));
    co_return sent;
}

QCoro::Task<void> AuthController::confirmPasswordReset(QString code, QString newPassword)
{
    QPointer self(this);
    if (!m_resetChallengeId || m_resetChallengeId->isEmpty()) {
        m_error = QStringLiteral("Сессия истекла, запросите код ещё раз");
        m_resetCodeSpent = true;
        notify();
        co_return;
    }
    const quint64 epoch = m_epoch;
    m_busy = true;
    m_error.reset();
    m_resetCodeSpent = false;
    m_pendingPassword = newPassword; // the backup key follows the new password after sign-in
    notify();
    auto result = co_await m_client->confirmPasswordReset(*m_resetChallengeId, code, newPassword);
    if (!self || m_epoch != epoch)
        co_return;
    if (result.ok()) {
        co_await applyAuthResponse(*result.value);
        if (!self)
            co_return;
        // The challenge is forgotten only once the answer has led to one of these two states; in
        // any other it stays, and confirmPasswordReset can be called again.
        if (m_status == AuthStatus::SignedIn || m_status == AuthStatus::AwaitingTotp) {
            m_resetChallengeId.reset();
            m_resetEmail.reset();
            m_debugCode.reset();
        }
    } else {
        const bool banned = co_await ifPermanentBan(result.as<Done>());
        if (!self)
            co_return;
        if (banned) {
            // locked
        } else if (result.code >= 0) {
            m_error = mapPasswordResetConfirmError(AuthFailure::of(result));
            // These three codes mark the reset code as spent; another, such as 3, leaves the flag
            // false, so the same challenge stays usable in the view.
            m_resetCodeSpent = result.code == 4 || result.code == 8 || result.code == 16;
        } else {
            m_error = kGenericError;
        }
    }
    m_busy = false;
    notify();
}

// Afterwards resend and confirm take their expired-session branches until a new request stores a
// challenge.
void AuthController::cancelPasswordReset()
{
    m_resetChallengeId.reset();
    m_resetEmail.reset();
    m_resetCodeSpent = false;
    m_debugCode.reset();
    if (m_error) {
        m_error.reset();
        notify();
    }
}

QCoro::Task<void> AuthController::startQrLogin()
{
    QPointer self(this);
    cancelQrLogin();
    // Must be read after cancelQrLogin has raised it. If that made it 4, this start owns 4; a
    // later cancel or start makes it 5, and the answer for 4 is dropped.
    const quint64 generation = m_qrGeneration;
    m_qrToken.reset();
    m_qrStatus.clear();
    m_error.reset();
    notify();
    auto result = co_await m_client->generateQrLogin();
    if (!self || m_qrGeneration != generation)
        co_return; // cancelled or started again meanwhile
    if (!result.ok()) {
        m_error = result.code == 14 ? kNoConnection : QStringLiteral("Не удалось создать QR-код");
        notify();
        co_return;
    }
    m_qrToken = *result.value;
    m_qrStatus = QStringLiteral("PENDING");
    notify();
    // The limit counts from the token's arrival, not from the request. It has to be set before
    // scheduleQrPoll, which arms nothing without a start time.
    m_qrStartedAt = m_clock.nowMs();
    scheduleQrPoll(generation);
}

// Arms one single poll; pollQrLogin comes back here after its answer, which makes the chain.
void AuthController::scheduleQrPoll(quint64 generation)
{
    m_qrTimer.cancel();
    if (!m_qrStartedAt || generation != m_qrGeneration)
        return;
    const qint64 elapsed = m_clock.nowMs() - *m_qrStartedAt;
    if (elapsed >= kQrLimitMs) {
        cancelQrLogin();
        // Set after the cancel, which leaves the status as it was.
        m_qrStatus = QStringLiteral("EXPIRED");
        notify();
        return;
    }
    // At 59 999 ms elapsed the next poll comes after 2 s, at 60 000 ms after 5 s, and from 300 000
    // ms the login has expired above.
    const qint64 wait = elapsed < kQrFastForMs ? kQrFastMs : kQrSlowMs;
    m_qrTimer
        = m_clock.after(wait, this, [this, generation] { detach(pollQrLogin(generation), QStringLiteral("Auth")); });
}

QCoro::Task<void> AuthController::pollQrLogin(quint64 generation)
{
    QPointer self(this);
    if (!m_qrToken || !m_qrStartedAt)
        co_return;
    if (m_clock.nowMs() - *m_qrStartedAt >= kQrLimitMs) {
        scheduleQrPoll(generation); // past the limit: no poll, the login expires
        co_return;
    }
    // A copy, since startQrLogin may replace m_qrToken while the poll is out.
    const QString polled = *m_qrToken;
    auto result = co_await m_client->pollQrLogin(polled);
    if (!self)
        co_return;
    if (m_qrToken != polled) {
        // A new QR login replaced this one while the poll was out; a confirmation of the old code still
        // signs in (the other device has already given this login), everything else of it is dropped.
        const bool confirmed
            = result.ok() && result.value->status == QLatin1String("CONFIRMED") && result.value->auth.has_value();
        if (!confirmed || m_status == AuthStatus::SignedIn)
            co_return;
        // From here the old code takes the normal confirmation path, whose cancelQrLogin also
        // stops the newer login's polling.
        m_qrToken = polled;
    }
    // A failure with a code of 0 or above changes nothing here and is simply polled again after
    // the usual wait.
    if (result.ok()) {
        const services::QrPoll poll = *result.value;
        const bool statusChanged = poll.status != m_qrStatus;
        m_qrStatus = poll.status;
        if (poll.status == QLatin1String("CONFIRMED") && poll.auth) {
            // Stopped before the sign-in is awaited, so no further poll can start during it.
            cancelQrLogin();
            co_await applyAuthResponse(*poll.auth);
            if (self)
                notify();
            co_return;
        }
        // Clearing the start time makes the scheduleQrPoll call at the end return without arming.
        if (poll.status == QLatin1String("EXPIRED"))
            cancelQrLogin();
        if (statusChanged)
            notify();
    } else if (result.code < 0) {
        co_return; // not a status of the service: the chain of polls ends
    }
    // A cancel while the poll was out finds no start time (or a newer generation) and does not re-arm.
    scheduleQrPoll(generation);
}

// Ends the polling by timer, start time and generation together; the token and status stay until
// startQrLogin clears them.
void AuthController::cancelQrLogin()
{
    m_qrTimer.cancel();
    m_qrStartedAt.reset();
    ++m_qrGeneration;
}

} // namespace state
