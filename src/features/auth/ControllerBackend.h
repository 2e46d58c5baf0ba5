/*
 * Declares the adapter that lets code written against SignInBackend drive the session controller.
 * It adds no calls of its own beyond the constructor, only two members: the controller to forward
 * to and the callback for toasts.
 */
#pragma once

#include "features/auth/SignInBackend.h"

#include <QPointer>

#include <functional>

namespace state {
// The declaration is enough for the pointer and the QPointer here; the source file includes the
// full class to call it.
class AuthController;
}

namespace auth {

// The sign-in card's calls on the window's session controller.
class ControllerBackend : public SignInBackend
{
    Q_OBJECT
public:
    // `toast` shows a text in the window's toast line.
    ControllerBackend(
        state::AuthController *auth, std::function<void(const QString &)> toast, QObject *parent = nullptr);

    bool busy() const override;
    QString error() const override;
    bool accountExists() const override;
    bool tagProblem() const override;
    bool resetCodeSpent() const override;
    QString testCode() const override;
    void clearError() override;
    void setError(const QString &text) override;
    void showToast(const QString &text) override;
    // Task arguments are taken by value, because a coroutine can outlive the expression that
    // called it.
    QCoro::Task<void> login(QString email, QString password) override;
    QCoro::Task<void> registerAccount(
        QString name, QString email, QString password, QByteArray avatarBytes, QString avatarExt, QString tag) override;
    QCoro::Task<bool> requestPasswordReset(QString email) override;
    QCoro::Task<bool> resendPasswordResetCode() override;
    QCoro::Task<void> confirmPasswordReset(QString code, QString newPassword) override;
    void cancelPasswordReset() override;
    QString qrToken() const override;
    QString qrStatus() const override;
    QCoro::Task<void> startQrLogin() override;
    void cancelQrLogin() override;
    QString challengeEmail() const override;
    bool newSignIn() const override;
    QCoro::Task<void> verifyEmail(QString code) override;
    QCoro::Task<void> verifyTotp(QString code) override;
    QCoro::Task<void> resendEmailCode() override;
    QCoro::Task<void> logout() override;

private:
    // Not owned: the QPointer becomes null when the controller is destroyed, which each forwarding
    // method tests.
    QPointer<state::AuthController> m_auth;
    std::function<void(const QString &)> m_toast;
};

} // namespace auth
