#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

namespace auth {

// What the sign-in card asks of the session: its flags after a call and the calls themselves. The app gives
// it the window's AuthController (ControllerBackend); tests give it a fake.
class SignInBackend : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool busy() const = 0;
    virtual QString error() const = 0;
    virtual bool accountExists() const = 0;
    virtual bool tagProblem() const = 0;
    virtual bool resetCodeSpent() const = 0;
    // The code the service sent along with a challenge; only development builds keep one.
    virtual QString testCode() const { return QString(); }

    virtual void clearError() = 0;
    // The card's own failure text, shown where the controller's would be.
    virtual void setError(const QString &text) = 0;
    virtual void showToast(const QString &text) = 0;

    virtual QCoro::Task<void> login(QString email, QString password) = 0;
    virtual QCoro::Task<void> registerAccount(
        QString name, QString email, QString password, QByteArray avatarBytes, QString avatarExt, QString tag)
        = 0;
    virtual QCoro::Task<bool> requestPasswordReset(QString email) = 0;
    virtual QCoro::Task<bool> resendPasswordResetCode() = 0;
    virtual QCoro::Task<void> confirmPasswordReset(QString code, QString newPassword) = 0;
    virtual void cancelPasswordReset() = 0;
    // QR sign-in: the token to show (empty until the first answer) and the service's status text.
    virtual QString qrToken() const { return QString(); }
    virtual QString qrStatus() const { return QString(); }
    virtual QCoro::Task<void> startQrLogin() { co_return; }
    virtual void cancelQrLogin() { }
    // The challenge screens: the address the code went to, whether it confirms a sign-in from a new device
    // (not a registration), and the calls that answer or leave the challenge.
    virtual QString challengeEmail() const { return QString(); }
    virtual bool newSignIn() const { return false; }
    virtual QCoro::Task<void> verifyEmail(QString) { co_return; }
    virtual QCoro::Task<void> verifyTotp(QString) { co_return; }
    virtual QCoro::Task<void> resendEmailCode() { co_return; }
    virtual QCoro::Task<void> logout() { co_return; }

signals:
    void changed();
};

} // namespace auth
