import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth

// The e-mail step: the address, the main button, and the links to a new account or QR sign-in.
Column {
    id: root
    property AuthSignInState card: SignInSession.card
    spacing: 14

    WelcomeTitle {
        anchors.horizontalCenter: parent.horizontalCenter
        size: 26
    }
    Text {
        width: root.width
        text: ViewEnv.tr("Введите почту, чтобы войти. Новый аккаунт — ссылка ниже.", ViewEnv.localeRev)
        color: "#8CF4F1FF"
        font: Style.ts(13, 400)
        lineHeight: 1.4
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }
    GlassField {
        id: email
        objectName: "emailField"
        width: root.width
        hint: "anna.petrova@mail.ru"
        label: ViewEnv.tr("Почта", ViewEnv.localeRev)
        icon: "\ue10f"
        text: root.card.email
        borderColor: root.card.emailValid ? "#8034C759" : "#1FFFFFFF"
        onEdited: (text) => { root.card.email = text; root.card.edited() }
        onSubmitted: root.card.next()
        Text {
            objectName: "emailTick"
            visible: root.card.emailValid
            text: "\ue06c"
            font.family: "lucide"
            font.pixelSize: 18
            color: "#34C759"
        }
    }
    StepError { width: root.width; message: root.card.error }
    SubmitButton {
        objectName: "emailNext"
        width: root.width
        label: root.card.buttonLabel
        busy: root.card.busy
        active: root.card.canProceed
        onTapped: root.card.next()
    }
    StepLink {
        anchors.horizontalCenter: parent.horizontalCenter
        objectName: "startRegister"
        text: ViewEnv.tr("Создать аккаунт", ViewEnv.localeRev)
        enabled: root.card.emailValid && !root.card.busy
        onTapped: root.card.startRegisterFromEmail()
    }
    StepLink {
        anchors.horizontalCenter: parent.horizontalCenter
        text: ViewEnv.tr("Войти по QR-коду", ViewEnv.localeRev)
        onTapped: root.card.showQr()
    }
    RecaptchaNotice {
        objectName: "recaptchaNotice"
        width: root.width
    }
    Connections {
        target: root.card
        function onFocusRequested(input) { if (input === "email") email.focusInput() }
    }
}
