#pragma once

#include "features/auth/SignInBackend.h"
#include "util/Clock.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQmlIntegration>

#include <functional>
#include <optional>

namespace auth {

// The sign-in and registration card: which step shows, what was typed, and where each button leads. It never
// talks to the service itself; every call goes to the backend, and a signed-in or challenged session makes
// the gate replace the card, so success needs no handling here.
class AuthSignInState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the sign-in card's host")
    Q_PROPERTY(Step step READ step NOTIFY changed)
    // null: not decided yet; true: existing account; false: new account.
    Q_PROPERTY(QVariant loginMode READ loginModeValue NOTIFY changed)
    Q_PROPERTY(bool emailValid READ emailValid NOTIFY changed)
    Q_PROPERTY(bool canProceed READ canProceed NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString tag READ tag WRITE setTag NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString confirm READ confirm WRITE setConfirm NOTIFY changed)
    Q_PROPERTY(QString resetCode READ resetCode WRITE setResetCode NOTIFY changed)
    Q_PROPERTY(bool hasAvatar READ hasAvatar NOTIFY changed)
    // The picked photo as an address an Image loads (a data address of the cropped bytes); empty without one.
    Q_PROPERTY(QUrl avatarPhoto READ avatarPhoto NOTIFY changed)
    Q_PROPERTY(bool termsAccepted READ termsAccepted WRITE setTermsAccepted NOTIFY changed)
    Q_PROPERTY(bool profileAttempted READ profileAttempted NOTIFY changed)
    Q_PROPERTY(bool passwordAttempted READ passwordAttempted NOTIFY changed)
    Q_PROPERTY(bool confirmAttempted READ confirmAttempted NOTIFY changed)
    Q_PROPERTY(QString testCode READ testCode NOTIFY changed)
    Q_PROPERTY(QString qrToken READ qrToken NOTIFY changed)
    Q_PROPERTY(QrCard qrCard READ qrCard NOTIFY changed)
    // The hint lines of the profile and password steps and whether each shows its error form.
    Q_PROPERTY(bool nameError READ nameError NOTIFY changed)
    Q_PROPERTY(bool tagError READ tagError NOTIFY changed)
    Q_PROPERTY(QString passwordHint READ passwordHint NOTIFY changed)
    Q_PROPERTY(bool passwordHintError READ passwordHintError NOTIFY changed)

public:
    // The order is the index the views switch on.
    enum class Step {
        Loading = 0,
        Qr = 1,
        Email = 2,
        Profile = 3,
        Password = 4,
        ConfirmPassword = 5,
        ResetCode = 6,
        ResetPassword = 7,
        ResetConfirm = 8,
    };
    Q_ENUM(Step)
    // What the QR card shows.
    enum class QrCard { Preparing, Code, Scanned, Expired };
    Q_ENUM(QrCard)

    static constexpr qint64 kLoadingMs = 1200;
    static constexpr int kPasswordMin = 8;
    static constexpr int kPasswordMax = 72;
    static constexpr int kCodeLength = 6;

    // The loading step ends on `clock` after kLoadingMs.
    AuthSignInState(SignInBackend *backend, util::Clock *clock, QObject *parent = nullptr);

    Step step() const { return m_step; }
    std::optional<bool> loginMode() const { return m_loginMode; }
    QVariant loginModeValue() const { return m_loginMode ? QVariant(*m_loginMode) : QVariant(); }
    bool emailValid() const;
    bool canProceed() const;
    bool busy() const;
    QString error() const;
    // The name is flagged after a press of the main button, the tag whenever it is not acceptable.
    bool nameError() const;
    bool tagError() const;
    // The line under the password input of the current password step.
    QString passwordHint() const;
    bool passwordHintError() const;
    QString buttonLabel() const;

    QString name() const { return m_name; }
    void setName(const QString &text);
    QString tag() const { return m_tag; }
    void setTag(const QString &text);
    QString email() const { return m_email; }
    void setEmail(const QString &text);
    QString password() const { return m_password; }
    void setPassword(const QString &text);
    QString confirm() const { return m_confirm; }
    void setConfirm(const QString &text);
    QString resetCode() const { return m_resetCode; }
    // Runs the automatic advance of the code step.
    void setResetCode(const QString &text);
    bool hasAvatar() const { return !m_avatarBytes.isEmpty(); }
    QByteArray avatarBytes() const { return m_avatarBytes; }
    QUrl avatarPhoto() const { return m_avatarPhoto; }
    void setAvatarBytes(const QByteArray &bytes);
    bool termsAccepted() const { return m_termsAccepted; }
    void setTermsAccepted(bool on);
    bool profileAttempted() const { return m_profileAttempted; }
    bool passwordAttempted() const { return m_passwordAttempted; }
    bool confirmAttempted() const { return m_confirmAttempted; }
    QString testCode() const;
    QString qrToken() const;
    QrCard qrCard() const;

    // The main action of the step: button, Enter in its last input, the code step's automatic advance.
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    // Every edit of a text input.
    Q_INVOKABLE void edited();
    Q_INVOKABLE void continueWithEmail();
    Q_INVOKABLE void showQr();
    Q_INVOKABLE void startRegisterFromEmail();
    Q_INVOKABLE void startPasswordReset();
    Q_INVOKABLE void resendPasswordReset();
    Q_INVOKABLE void clearAvatar();
    // The profile step's photo: asks the view for a file (avatarPickRequested); the chosen file comes back
    // through avatarFileChosen, is read and goes through the cropper; a cancelled crop changes nothing.
    Q_INVOKABLE void pickAvatar();
    Q_INVOKABLE void avatarFileChosen(const QUrl &file);
    QCoro::Task<void> cropAvatar(QByteArray bytes);
    // Square avatar crop of picked bytes: the cropped bytes, or nothing. Without one, a pick does nothing.
    using AvatarCropper = std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray)>;
    void setAvatarCropper(AvatarCropper cropper) { m_cropper = std::move(cropper); }
    // A link of the consent sentence was tapped.
    Q_INVOKABLE void openLegalLink(const QString &link);
    // Puts the test code on the clipboard with the toast "Код скопирован".
    Q_INVOKABLE void copyTestCode();
    // The QR step came on screen (or its retry was tapped): a fresh QR sign-in.
    Q_INVOKABLE void startQr();
    // The QR step left the screen: the polling stops.
    Q_INVOKABLE void stopQr();

    // The awaited forms, for tests.
    QCoro::Task<void> submitRegister();
    QCoro::Task<void> startPasswordResetTask();
    QCoro::Task<void> resendPasswordResetTask();
    QCoro::Task<void> submitPasswordReset();

    static bool passwordLengthOk(const QString &text);
    // Windows this wide get the desktop frame, narrower ones the mobile frame.
    static constexpr int kDesktopFrameMin = 960;
    Q_INVOKABLE static bool desktopFrame(double windowWidth) { return windowWidth >= kDesktopFrameMin; }

signals:
    void changed();
    // After the frame: the view focuses the named input ("name", "tag", "email", "password", "confirm",
    // "resetCode").
    void focusRequested(const QString &input);
    // The legal document to open (a LegalDoc).
    void legalRequested(int doc);
    // The view opens the system's file dialog for one image.
    void avatarPickRequested();

private:
    void setStep(Step step);
    void focusLater(const QString &input);
    void continueToLogin();
    void submitLogin();
    void replaceEmailIfNormalised();
    void onResetCodeEdited();

    QPointer<SignInBackend> m_backend;
    util::Clock *m_clock;
    Step m_step = Step::Loading;
    std::optional<bool> m_loginMode;
    QString m_name;
    QString m_tag;
    QString m_email;
    QString m_password;
    QString m_confirm;
    QString m_resetCode;
    QByteArray m_avatarBytes;
    QUrl m_avatarPhoto;
    bool m_termsAccepted = false;
    bool m_profileAttempted = false;
    bool m_passwordAttempted = false;
    bool m_confirmAttempted = false;
    bool m_resetAutoSubmitPending = false;
    AvatarCropper m_cropper;
};

} // namespace auth
