/*
 * Runs the sign-in card as a state machine over m_step. next() checks the current step's input and
 * moves on or starts a request, back() retraces the path, and m_loginMode chooses between the
 * login and registration branches. The getters derive labels, hints and error marks from the same
 * fields, and one shared changed signal makes the view read them again. Requests whose outcome
 * moves the card are coroutines that test a weak pointer to it after the wait, because it may be
 * gone by then.
 */
#include "AuthSignInState.h"

#include "features/auth/AuthText.h"
#include "l10n/L10n.h"
#include "state/Detach.h"

#include <QClipboard>
#include <QGuiApplication>

namespace auth {

namespace {

// The extension the service files the photo under; "jpg" when nothing else is recognised.
QString avatarExtFor(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG"))
        return QStringLiteral("png");
    if (bytes.startsWith("GIF8"))
        return QStringLiteral("gif");
    // A WebP file opens with RIFF, four bytes of size and then WEBP, hence offset 8; RIFF alone
    // would also match other formats such as WAV.
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    return QStringLiteral("jpg");
}

} // namespace

AuthSignInState::AuthSignInState(SignInBackend *backend, util::Clock *clock, QObject *parent)
    : QObject(parent)
    , m_backend(backend)
    , m_clock(clock ? clock : &util::Clock::system())
{
    // Busy, error, test code and QR state are read straight from the backend, so its signal is
    // passed on as the card's own.
    if (m_backend)
        connect(m_backend, &SignInBackend::changed, this, &AuthSignInState::changed);
    m_clock->after(kLoadingMs, this, [this] { setStep(Step::Email); });
}

// Both ends are included: 8 and 72 pass, 7 and 73 fail. The size is in UTF-16 units, so a
// character outside the basic plane counts twice.
bool AuthSignInState::passwordLengthOk(const QString &text)
{
    return text.size() >= kPasswordMin && text.size() <= kPasswordMax;
}

bool AuthSignInState::emailValid() const
{
    return isEmailValid(m_email);
}

bool AuthSignInState::busy() const
{
    return m_backend && m_backend->busy();
}

QString AuthSignInState::error() const
{
    // Kept in Russian by the controller (its texts are compared there); shown in the interface language.
    return m_backend ? l10n::tr(m_backend->error()) : QString();
}

bool AuthSignInState::canProceed() const
{
    switch (m_step) {
    case Step::Loading:
    case Step::Qr:
        return false;
    case Step::Email:
        return emailValid();
    case Step::Profile:
        return !m_name.trimmed().isEmpty() && isValidTag(m_tag);
    case Step::Password:
        // An undecided mode is not equal to true, so it falls under the new-account rule. Login
        // needs only a non-empty password; the length limits apply to a new one.
        return m_loginMode == true ? !m_password.isEmpty() : passwordLengthOk(m_password);
    case Step::ConfirmPassword:
        return m_termsAccepted && passwordLengthOk(m_confirm) && m_confirm == m_password;
    case Step::ResetCode:
        return m_resetCode.size() == kCodeLength;
    case Step::ResetPassword:
        return passwordLengthOk(m_password);
    case Step::ResetConfirm:
        return passwordLengthOk(m_confirm) && m_confirm == m_password;
    }
    return false;
}

bool AuthSignInState::nameError() const
{
    return m_profileAttempted && m_name.trimmed().isEmpty();
}

bool AuthSignInState::tagError() const
{
    return !isValidTag(m_tag);
}

QString AuthSignInState::passwordHint() const
{
    const bool confirmStep = m_step == Step::ConfirmPassword || m_step == Step::ResetConfirm;
    const bool reset = m_step == Step::ResetPassword || m_step == Step::ResetConfirm;
    if (confirmStep)
        return l10n::tr(QStringLiteral("Введите тот же пароль ещё раз"));
    // Starting a reset leaves m_loginMode as it was, so the reset steps are ruled out first;
    // otherwise they could show the login hint while a new password is being chosen.
    if (!reset && m_loginMode == true)
        return l10n::tr(QStringLiteral("Пароль — обязательно"));
    return l10n::tr(m_password.size() > kPasswordMax ? QStringLiteral("Пароль: не длиннее 72 символов")
                                                     : QStringLiteral("Пароль: минимум 8 символов"));
}

// For a new password an empty field stays quiet until the button is pressed, 1 to 7 units or more
// than 72 are marked at once, and 8 to 72 are not marked. Confirm steps are judged only after a
// press, and login marks only an empty field.
bool AuthSignInState::passwordHintError() const
{
    const qsizetype n = m_password.size();
    switch (m_step) {
    case Step::ConfirmPassword:
    case Step::ResetConfirm:
        return m_confirmAttempted && (m_confirm != m_password || !passwordLengthOk(m_confirm));
    case Step::Password:
        if (m_loginMode == true)
            return m_passwordAttempted && m_password.isEmpty();
        [[fallthrough]];
    case Step::ResetPassword:
        // Too short shows while typing; empty only after the button.
        return (n >= 1 && n < kPasswordMin) || n > kPasswordMax
            || (m_passwordAttempted && !passwordLengthOk(m_password));
    default:
        return false;
    }
}

QString AuthSignInState::buttonLabel() const
{
    switch (m_step) {
    case Step::Loading:
    case Step::Qr:
        return QString();
    case Step::Email:
        if (!m_loginMode)
            return l10n::tr(QStringLiteral("Продолжить"));
        return l10n::tr(*m_loginMode ? QStringLiteral("Вход") : QStringLiteral("Создать аккаунт"));
    case Step::Profile:
    case Step::Password:
    case Step::ResetCode:
    case Step::ResetPassword:
        return l10n::tr(QStringLiteral("Далее"));
    case Step::ConfirmPassword:
        return l10n::tr(QStringLiteral("Создать аккаунт"));
    case Step::ResetConfirm:
        return l10n::tr(QStringLiteral("Сохранить пароль"));
    }
    return QString();
}

// The return leaves the calling setter, so the macro fits only as the whole body of a void
// function. Skipping equal text keeps a two-way bound input from setting off signals in a loop.
#define TALVIK_SET_TEXT(member, text)                                                                                  \
    if (member == text)                                                                                                \
        return;                                                                                                        \
    member = text;                                                                                                     \
    emit changed();

void AuthSignInState::setName(const QString &text)
{
    TALVIK_SET_TEXT(m_name, text)
}

void AuthSignInState::setTag(const QString &text)
{
    TALVIK_SET_TEXT(m_tag, text)
}

void AuthSignInState::setEmail(const QString &text)
{
    TALVIK_SET_TEXT(m_email, text)
}

void AuthSignInState::setPassword(const QString &text)
{
    TALVIK_SET_TEXT(m_password, text)
}

void AuthSignInState::setConfirm(const QString &text)
{
    TALVIK_SET_TEXT(m_confirm, text)
}

#undef TALVIK_SET_TEXT

void AuthSignInState::setResetCode(const QString &text)
{
    const QString digits = codeDigits(text, kCodeLength);
    if (m_resetCode == digits) {
        // Say 12 is stored, 12a is typed and the filter gives 12: the value is unchanged, but
        // without a signal the input would keep the stray letter.
        if (digits != text)
            emit changed(); // the input shows the filtered text again
        return;
    }
    m_resetCode = digits;
    onResetCodeEdited();
}

QString AuthSignInState::testCode() const
{
    return m_backend ? m_backend->testCode() : QString();
}

QString AuthSignInState::qrToken() const
{
    return m_backend ? m_backend->qrToken() : QString();
}

// Expiry is tested before the token, so an expired code is shown as such even when no token is
// left. Without a backend both strings are empty and the card is Preparing.
AuthSignInState::QrCard AuthSignInState::qrCard() const
{
    const QString status = m_backend ? m_backend->qrStatus() : QString();
    if (status == QLatin1String("EXPIRED"))
        return QrCard::Expired;
    if (qrToken().isEmpty())
        return QrCard::Preparing;
    return status == QLatin1String("SCANNED") ? QrCard::Scanned : QrCard::Code;
}

void AuthSignInState::startQr()
{
    if (m_backend)
        state::detach(m_backend->startQrLogin(), QStringLiteral("SignIn"));
}

void AuthSignInState::stopQr()
{
    if (m_backend)
        m_backend->cancelQrLogin();
}

void AuthSignInState::openLegalLink(const QString &link)
{
    if (link == QLatin1String("privacy"))
        emit legalRequested(int(LegalDoc::Privacy));
    else if (link == QLatin1String("terms"))
        emit legalRequested(int(LegalDoc::Terms));
}

void AuthSignInState::copyTestCode()
{
    const QString code = testCode();
    if (code.isEmpty() || !m_backend)
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(code);
    m_backend->showToast(l10n::tr(QStringLiteral("Код скопирован")));
}

void AuthSignInState::setTermsAccepted(bool on)
{
    if (m_termsAccepted == on)
        return;
    m_termsAccepted = on;
    emit changed();
}

// Emits even when the step stays the same. Callers set modes, flags and texts first, so that this
// one signal publishes them together with the step.
void AuthSignInState::setStep(Step step)
{
    m_step = step;
    emit changed();
}

// A zero delay on the clock puts the request behind the current call instead of inside it, so the
// step change is finished before the view is asked to focus.
void AuthSignInState::focusLater(const QString &input)
{
    m_clock->after(0, this, [this, input] { emit focusRequested(input); });
}

void AuthSignInState::edited()
{
    if (m_backend)
        m_backend->clearError();
}

void AuthSignInState::replaceEmailIfNormalised()
{
    const QString normal = normalizeEmail(m_email);
    if (normal != m_email)
        setEmail(normal);
}

// Does nothing while a request runs, which keeps a second press from sending it twice. In the
// profile and password steps a failed check raises the attempted flag, which the hint getters turn
// into an error mark.
void AuthSignInState::next()
{
    if (!m_backend || m_backend->busy())
        return;
    m_backend->clearError();
    switch (m_step) {
    case Step::Loading:
    case Step::Qr:
        return;
    case Step::Email:
        if (!emailValid())
            return;
        replaceEmailIfNormalised();
        continueToLogin();
        return;
    case Step::Profile:
        if (!m_name.trimmed().isEmpty() && isValidTag(m_tag)) {
            m_profileAttempted = false;
            setStep(Step::Password);
            focusLater(QStringLiteral("password"));
        } else {
            m_profileAttempted = true;
            emit changed();
        }
        return;
    case Step::Password:
        if (m_loginMode == true) {
            if (!m_password.isEmpty()) {
                submitLogin();
            } else {
                m_passwordAttempted = true;
                emit changed();
            }
        } else if (passwordLengthOk(m_password)) {
            m_passwordAttempted = false;
            setStep(Step::ConfirmPassword);
            focusLater(QStringLiteral("confirm"));
        } else {
            m_passwordAttempted = true;
            emit changed();
        }
        return;
    case Step::ConfirmPassword:
    // The two confirm steps share one check and differ in the terms and the request. The braces
    // are needed because later case labels may not jump past the initialised constant.
    case Step::ResetConfirm: {
        const bool reset = m_step == Step::ResetConfirm;
        if (m_confirm != m_password) {
            m_backend->setError(l10n::tr(QStringLiteral("Пароли не совпадают")));
            m_confirmAttempted = true;
            emit changed();
            return;
        }
        if (passwordLengthOk(m_confirm) && (reset || m_termsAccepted)) {
            if (reset)
                state::detach(submitPasswordReset());
            else
                state::detach(submitRegister());
        } else {
            // Reached by a wrong length or, for a new account, by terms not accepted. In the
            // second case passwordHintError() stays false, as the password itself passes.
            m_confirmAttempted = true;
            emit changed();
        }
        return;
    }
    case Step::ResetCode:
        // Only the length is checked here; the code goes to the backend later, together with the
        // new password.
        if (m_resetCode.size() != kCodeLength)
            return;
        m_backend->clearError();
        // The fields are shared with login, so the password typed there must not appear as the new
        // one.
        m_password.clear();
        m_confirm.clear();
        m_passwordAttempted = false;
        m_confirmAttempted = false;
        setStep(Step::ResetPassword);
        focusLater(QStringLiteral("password"));
        return;
    case Step::ResetPassword:
        if (passwordLengthOk(m_password)) {
            m_passwordAttempted = false;
            setStep(Step::ResetConfirm);
            focusLater(QStringLiteral("confirm"));
        } else {
            m_passwordAttempted = true;
            emit changed();
        }
        return;
    }
}

// Steps back keep the typed text and lower the attempted flag of the step being left, so it does
// not reopen with a mark from an earlier press.
void AuthSignInState::back()
{
    if (!m_backend)
        return;
    m_backend->clearError();
    switch (m_step) {
    case Step::Loading:
    case Step::Qr:
    case Step::Email:
        return;
    case Step::Profile:
        m_loginMode.reset();
        m_profileAttempted = false;
        setStep(Step::Email);
        return;
    case Step::Password:
        m_passwordAttempted = false;
        if (m_loginMode == true) {
            m_loginMode.reset();
            setStep(Step::Email);
        } else {
            setStep(Step::Profile);
        }
        return;
    case Step::ConfirmPassword:
        m_confirmAttempted = false;
        setStep(Step::Password);
        return;
    case Step::ResetCode:
        m_backend->cancelPasswordReset();
        setStep(Step::Password);
        return;
    case Step::ResetPassword:
        m_passwordAttempted = false;
        // setStep() bypasses onResetCodeEdited(), so the full code still in the field does not
        // send the user forward again.
        setStep(Step::ResetCode);
        return;
    case Step::ResetConfirm:
        m_confirmAttempted = false;
        setStep(Step::ResetPassword);
        return;
    }
}

void AuthSignInState::continueToLogin()
{
    m_loginMode = true;
    setStep(Step::Password);
    focusLater(QStringLiteral("password"));
}

void AuthSignInState::startRegisterFromEmail()
{
    if (!m_backend || !emailValid() || m_backend->busy())
        return;
    m_backend->clearError();
    replaceEmailIfNormalised();
    m_loginMode = false;
    setStep(Step::Profile);
    focusLater(QStringLiteral("name"));
}

void AuthSignInState::showQr()
{
    if (!m_backend)
        return;
    m_backend->clearError();
    m_loginMode.reset();
    setStep(Step::Qr);
}

void AuthSignInState::continueWithEmail()
{
    if (!m_backend)
        return;
    m_backend->clearError();
    setStep(Step::Email);
    focusLater(QStringLiteral("email"));
}

void AuthSignInState::submitLogin()
{
    if (!m_backend || m_backend->busy())
        return;
    state::detach(m_backend->login(normalizeEmail(m_email), m_password));
}

QCoro::Task<void> AuthSignInState::submitRegister()
{
    if (!m_backend || m_backend->busy() || !m_termsAccepted)
        co_return;
    QPointer<AuthSignInState> self(this);
    QPointer<SignInBackend> backend = m_backend;
    // The copy belongs to the coroutine frame, so a photo replaced during the wait does not touch
    // the one being sent. Without a photo the bytes are empty and the extension is jpg.
    const QByteArray avatar = m_avatarBytes;
    co_await backend->registerAccount(
        m_name.trimmed(), normalizeEmail(m_email), m_password, avatar, avatarExtFor(avatar), normalizeTag(m_tag));
    if (!self || !backend)
        co_return;
    // Two failures lead elsewhere: an existing account to login with the password already typed, a
    // tag problem to the profile step. After any other outcome this method leaves the step alone.
    if (backend->accountExists()) {
        backend->clearError();
        m_loginMode = true;
        setStep(Step::Password);
        backend->showToast(l10n::tr(QStringLiteral("У вас уже есть аккаунт — введите пароль")));
        focusLater(QStringLiteral("password"));
    } else if (backend->tagProblem()) {
        m_profileAttempted = true;
        setStep(Step::Profile);
        focusLater(QStringLiteral("tag"));
    }
}

void AuthSignInState::startPasswordReset()
{
    state::detach(startPasswordResetTask());
}

QCoro::Task<void> AuthSignInState::startPasswordResetTask()
{
    if (!m_backend || m_backend->busy())
        co_return;
    const QString normal = normalizeEmail(m_email);
    if (!kEmailRe().match(normal).hasMatch())
        co_return;
    m_backend->clearError();
    QPointer<AuthSignInState> self(this);
    const bool accepted = co_await m_backend->requestPasswordReset(normal);
    if (!self || !accepted)
        co_return;
    // A code typed earlier belongs to an earlier request; left in place, a full one would let
    // next() pass without fresh input.
    m_resetCode.clear();
    setStep(Step::ResetCode);
    focusLater(QStringLiteral("resetCode"));
}

void AuthSignInState::resendPasswordReset()
{
    state::detach(resendPasswordResetTask());
}

QCoro::Task<void> AuthSignInState::resendPasswordResetTask()
{
    if (!m_backend || m_backend->busy())
        co_return;
    QPointer<AuthSignInState> self(this);
    co_await m_backend->resendPasswordResetCode();
    if (!self)
        co_return;
    m_resetCode.clear();
    emit changed();
    focusLater(QStringLiteral("resetCode"));
}

QCoro::Task<void> AuthSignInState::submitPasswordReset()
{
    if (!m_backend || m_backend->busy())
        co_return;
    QPointer<AuthSignInState> self(this);
    QPointer<SignInBackend> backend = m_backend;
    co_await backend->confirmPasswordReset(m_resetCode, m_password);
    // Only a spent code sends the user back to enter another one; after other outcomes the step is
    // left alone and the code is kept.
    if (!self || !backend || !backend->resetCodeSpent())
        co_return;
    m_resetCode.clear();
    setStep(Step::ResetCode);
    focusLater(QStringLiteral("resetCode"));
}

void AuthSignInState::onResetCodeEdited()
{
    emit changed();
    // The pending flag allows one queued advance at a time, however many edits arrive before it
    // runs.
    if (m_step != Step::ResetCode || busy() || m_resetAutoSubmitPending || m_resetCode.size() != kCodeLength)
        return;
    m_resetAutoSubmitPending = true;
    m_clock->after(0, this, [this] {
        // Lowered first, so that a later code can queue again. The conditions are tested a second
        // time because the state may have changed since: with one of six digits deleted the size
        // is 5 and the card does not advance.
        m_resetAutoSubmitPending = false;
        if (m_step == Step::ResetCode && m_resetCode.size() == kCodeLength && !busy())
            next();
    });
}

} // namespace auth
