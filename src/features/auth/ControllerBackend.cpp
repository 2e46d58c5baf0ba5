/*
 * Forwards the sign-in calls to the session controller and relays its changed signal as the
 * backend's own. Nothing is cached: each query reads the controller at that moment, so a listener
 * reads again after changed. With a null m_auth, queries answer false or an empty string, plain
 * actions do nothing and the tasks finish without waiting. Toasts bypass the controller and go to
 * the callback given at construction.
 */
#include "ControllerBackend.h"

#include "state/auth/AuthController.h"

namespace auth {

ControllerBackend::ControllerBackend(
    state::AuthController *auth, std::function<void(const QString &)> toast, QObject *parent)
    : SignInBackend(parent)
    , m_auth(auth)
    , m_toast(std::move(toast))
{
    // Signal to signal: a change in the controller re-emits changed on this object, with no slot
    // between them.
    if (m_auth)
        connect(m_auth, &state::AuthController::changed, this, &SignInBackend::changed);
}

bool ControllerBackend::busy() const
{
    return m_auth && m_auth->busy();
}

QString ControllerBackend::error() const
{
    return m_auth ? m_auth->error() : QString();
}

bool ControllerBackend::accountExists() const
{
    return m_auth && m_auth->accountExists();
}

bool ControllerBackend::tagProblem() const
{
    return m_auth && m_auth->tagProblem();
}

bool ControllerBackend::resetCodeSpent() const
{
    return m_auth && m_auth->resetCodeSpent();
}

QString ControllerBackend::testCode() const
{
    return m_auth ? m_auth->debugCode() : QString();
}

void ControllerBackend::clearError()
{
    if (m_auth)
        m_auth->clearError();
}

void ControllerBackend::setError(const QString &text)
{
    if (m_auth)
        m_auth->setError(text);
}

void ControllerBackend::showToast(const QString &text)
{
    // Calling an empty std::function throws std::bad_function_call, so a backend built without a
    // toast callback drops the text.
    if (m_toast)
        m_toast(text);
}

QCoro::Task<void> ControllerBackend::login(QString email, QString password)
{
    // The strings are by-value parameters, so the coroutine frame owns them and they can be moved
    // on; references could dangle once the caller has returned.
    if (m_auth)
        co_await m_auth->login(std::move(email), std::move(password));
}

QCoro::Task<void> ControllerBackend::registerAccount(
    QString name, QString email, QString password, QByteArray avatarBytes, QString avatarExt, QString tag)
{
    if (m_auth)
        co_await m_auth->registerAccount(std::move(name), std::move(email), std::move(password), std::move(avatarBytes),
            std::move(avatarExt), std::move(tag));
}

QCoro::Task<bool> ControllerBackend::requestPasswordReset(QString email)
{
    // A caller gets the same false for a null controller as for a request that the controller
    // answers with false.
    if (!m_auth)
        co_return false;
    const bool ok = co_await m_auth->requestPasswordReset(std::move(email));
    // The result sits in the coroutine frame, so neither this object nor m_auth is touched after
    // the await resumes.
    co_return ok;
}

QCoro::Task<bool> ControllerBackend::resendPasswordResetCode()
{
    if (!m_auth)
        co_return false;
    const bool ok = co_await m_auth->resendPasswordResetCode();
    co_return ok;
}

QCoro::Task<void> ControllerBackend::confirmPasswordReset(QString code, QString newPassword)
{
    if (m_auth)
        co_await m_auth->confirmPasswordReset(std::move(code), std::move(newPassword));
}

void ControllerBackend::cancelPasswordReset()
{
    if (m_auth)
        m_auth->cancelPasswordReset();
}

QString ControllerBackend::qrToken() const
{
    return m_auth ? m_auth->qrToken() : QString();
}

QString ControllerBackend::qrStatus() const
{
    return m_auth ? m_auth->qrStatus() : QString();
}

QCoro::Task<void> ControllerBackend::startQrLogin()
{
    if (m_auth)
        co_await m_auth->startQrLogin();
}

void ControllerBackend::cancelQrLogin()
{
    if (m_auth)
        m_auth->cancelQrLogin();
}

QString ControllerBackend::challengeEmail() const
{
    // user() is tested before it is dereferenced, so the address is an empty string as long as
    // there is no user.
    return m_auth && m_auth->user() ? m_auth->user()->email : QString();
}

bool ControllerBackend::newSignIn() const
{
    return m_auth && m_auth->emailFromLogin();
}

QCoro::Task<void> ControllerBackend::verifyEmail(QString code)
{
    if (m_auth)
        co_await m_auth->verifyEmail(std::move(code));
}

QCoro::Task<void> ControllerBackend::verifyTotp(QString code)
{
    if (m_auth)
        co_await m_auth->verifyTotp(std::move(code));
}

QCoro::Task<void> ControllerBackend::resendEmailCode()
{
    if (m_auth)
        co_await m_auth->resendEmailCode();
}

QCoro::Task<void> ControllerBackend::logout()
{
    if (m_auth)
        co_await m_auth->logout();
}

} // namespace auth
