/*
 * Turns typed text into a six-digit code and sends it to the backend once it is complete. Input
 * enters through setCode, which filters it and calls submit; submit picks the backend call by
 * m_kind, and the backend's changed signal returns through onBackendChanged. Error, busy state and
 * address are read from the backend on demand, so one changed signal covers them all.
 */
#include "ChallengeState.h"

#include "features/auth/AuthText.h"
#include "l10n/L10n.h"
#include "state/Detach.h"

#include <QClipboard>
#include <QGuiApplication>

namespace auth {

ChallengeState::ChallengeState(Kind kind, SignInBackend *backend, util::Clock *clock, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_backend(backend)
{
    if (m_backend)
        connect(m_backend, &SignInBackend::changed, this, &ChallengeState::onBackendChanged);
    util::Clock &c = clock ? *clock : util::Clock::system();
    // Emitting directly in the constructor would reach nobody, since no listener can connect
    // before it returns.
    c.after(0, this, [this] { emit focusRequested(); });
}

void ChallengeState::setCode(const QString &text)
{
    const QString digits = codeDigits(text, kCodeLength);
    // An unchanged code stops here, so it neither clears the error nor submits again.
    if (digits == m_code) {
        if (digits != text)
            emit changed(); // the input shows the filtered text again
        return;
    }
    m_code = digits;
    if (m_backend)
        m_backend->clearError();
    emit changed();
    if (m_code.size() >= kCodeLength && !m_submitting && !busy())
        submit();
}

bool ChallengeState::busy() const
{
    return m_backend && m_backend->busy();
}

QString ChallengeState::error() const
{
    return m_backend ? m_backend->error() : QString();
}

QString ChallengeState::email() const
{
    return m_backend ? m_backend->challengeEmail() : QString();
}

bool ChallengeState::newSignIn() const
{
    return m_backend && m_backend->newSignIn();
}

QString ChallengeState::testCode() const
{
    return m_backend ? m_backend->testCode() : QString();
}

// Checks busy but not m_submitting, so an explicit call can send the same code again where setCode
// would hold back.
void ChallengeState::submit()
{
    if (!m_backend || busy())
        return;
    const QString code = m_code.trimmed();
    if (code.size() < kCodeLength) {
        emit focusRequested();
        return;
    }
    // Set before the call starts: an error reported while it is starting can then still reset the
    // flag in onBackendChanged.
    m_submitting = true;
    if (m_kind == Kind::Email)
        state::detach(m_backend->verifyEmail(code));
    else
        state::detach(m_backend->verifyTotp(code));
}

void ChallengeState::resend()
{
    if (m_kind != Kind::Email || !m_backend || busy())
        return;
    state::detach(m_backend->resendEmailCode());
}

void ChallengeState::back()
{
    if (!m_backend || busy())
        return;
    state::detach(m_backend->logout());
}

void ChallengeState::copyTestCode()
{
    const QString code = testCode();
    if (code.isEmpty() || !m_backend)
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(code);
    m_backend->showToast(l10n::tr(QStringLiteral("Код скопирован")));
}

void ChallengeState::onBackendChanged()
{
    // An answer with an error ends the submission, so completing the code again submits again.
    if (!error().isEmpty())
        m_submitting = false;
    emit changed();
}

} // namespace auth
