/*
 * Implements SignInBackend without a service: public fields supply the getters' answers, and the
 * coroutines end without suspending. The verify calls record a tagged code, then copy verifyError
 * to err and emit changed. Tests write the fields directly, which signals nothing; only a verify
 * answer or clearing an existing error does.
 */
#pragma once

// A sign-in backend for the challenge screens: answers every call at once with what the test set up, and
// remembers the calls.
#include "features/auth/SignInBackend.h"

#include <QStringList>

namespace authtest {

class FakeChallengeBackend : public auth::SignInBackend
{
public:
    bool isBusy = false;
    QString err;
    // The error the next verify call leaves behind ("" for a success).
    QString verifyError;
    QString code;
    QString address;
    bool fromLogin = false;
    QStringList calls;
    QStringList toasts;
    // Counts every clearError call, including those that find no error.
    int clears = 0;

    bool busy() const override { return isBusy; }
    QString error() const override { return err; }
    bool accountExists() const override { return false; }
    bool tagProblem() const override { return false; }
    bool resetCodeSpent() const override { return false; }
    QString testCode() const override { return code; }
    QString challengeEmail() const override { return address; }
    bool newSignIn() const override { return fromLogin; }
    // Emits only if there was an error to remove, so a listener that clears in reply to changed
    // does not loop.
    void clearError() override
    {
        ++clears;
        if (err.isEmpty())
            return;
        err.clear();
        emit changed();
    }
    void setError(const QString &text) override { err = text; }
    void showToast(const QString &text) override { toasts << text; }
    QCoro::Task<void> login(QString, QString) override { co_return; }
    QCoro::Task<void> registerAccount(QString, QString, QString, QByteArray, QString, QString) override { co_return; }
    QCoro::Task<bool> requestPasswordReset(QString) override { co_return true; }
    QCoro::Task<bool> resendPasswordResetCode() override { co_return true; }
    QCoro::Task<void> confirmPasswordReset(QString, QString) override { co_return; }
    void cancelPasswordReset() override { }
    // The call is recorded before the answer, because slots on changed run inside the emit and may
    // already look at calls.
    QCoro::Task<void> verifyEmail(QString c) override
    {
        calls << QStringLiteral("email:") + c;
        answer();
        co_return;
    }
    QCoro::Task<void> verifyTotp(QString c) override
    {
        calls << QStringLiteral("totp:") + c;
        answer();
        co_return;
    }
    QCoro::Task<void> resendEmailCode() override
    {
        calls << QStringLiteral("resend");
        co_return;
    }
    QCoro::Task<void> logout() override
    {
        calls << QStringLiteral("logout");
        co_return;
    }

private:
    // err is set before the signal, so slots read the new value. An empty verifyError wipes an
    // earlier error, and the field is kept for later verify calls until the test changes it.
    void answer()
    {
        err = verifyError;
        emit changed();
    }
};

} // namespace authtest
