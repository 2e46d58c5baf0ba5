#pragma once

#include "features/auth/SignInBackend.h"
#include "util/Clock.h"

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration>

namespace auth {

// The state of a code challenge screen (the e-mail code or the authenticator code): the typed code, the
// auto-submit of a complete code, and the calls that answer or leave the challenge.
class ChallengeState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by SignInSession")
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool newSignIn READ newSignIn NOTIFY changed)
    Q_PROPERTY(QString testCode READ testCode NOTIFY changed)
public:
    enum class Kind { Email, Totp };
    Q_ENUM(Kind)

    static constexpr int kCodeLength = 6;

    // The focus request of a new screen runs on `clock` after the first frame.
    ChallengeState(Kind kind, SignInBackend *backend, util::Clock *clock, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    QString code() const { return m_code; }
    // Keeps the digits (at most six); a change clears the shown error and submits a complete code once.
    void setCode(const QString &text);
    bool busy() const;
    QString error() const;
    QString email() const;
    bool newSignIn() const;
    QString testCode() const;
    bool submitting() const { return m_submitting; }

    Q_INVOKABLE void submit();
    // E-mail only: ask for a new code.
    Q_INVOKABLE void resend();
    // Sign out, back to the sign-in card.
    Q_INVOKABLE void back();
    Q_INVOKABLE void copyTestCode();

signals:
    void changed();
    // The view gives the code input the keyboard focus.
    void focusRequested();

private:
    void onBackendChanged();

    Kind m_kind;
    QPointer<SignInBackend> m_backend;
    QString m_code;
    bool m_submitting = false;
};

} // namespace auth
