import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth
import Zelmor.Features.Legal

// The four password steps: sign-in, new account, its confirmation, and the two steps of a reset.
Column {
    id: root
    property AuthSignInState card: SignInSession.card
    readonly property int step: card.step
    readonly property bool confirm: step === AuthSignInState.ConfirmPassword || step === AuthSignInState.ResetConfirm
    readonly property bool signIn: step === AuthSignInState.Password && card.loginMode === true
    readonly property bool reset: step === AuthSignInState.ResetPassword || step === AuthSignInState.ResetConfirm
    readonly property string value: confirm ? card.confirm : card.password
    readonly property bool attempted: confirm ? card.confirmAttempted : card.passwordAttempted
    spacing: 14
    // The same view serves the next step (the confirmation): each password field starts hidden.
    onStepChanged: reveal.shown = false

    LottieAnimation {
        objectName: "passwordAnimation"
        width: 160
        height: 160
        anchors.horizontalCenter: parent.horizontalCenter
        source: "lottie/password.json"
    }
    StepHeader {
        width: root.width
        title: ViewEnv.tr(root.confirm ? "Подтверждение" : root.signIn ? "Вход" : root.reset ? "Новый пароль" : "Пароль", ViewEnv.localeRev)
        subtitle: ViewEnv.tr(root.confirm ? "Повторите пароль для подтверждения."
                             : root.signIn ? "Введите пароль от вашего аккаунта."
                             : root.reset ? "Придумайте новый пароль для вашего аккаунта."
                             : "Придумайте надёжный пароль для вашего аккаунта.", ViewEnv.localeRev)
    }
    GlassField {
        id: field
        objectName: "passwordField"
        width: root.width
        obscure: !reveal.shown
        label: ViewEnv.tr(root.confirm ? "Повторите пароль" : "Пароль", ViewEnv.localeRev)
        icon: "\ue10b"
        hint: root.confirm ? ViewEnv.tr("Повторите пароль", ViewEnv.localeRev) : "Qk7#Lumen5?"
        text: root.value
        borderColor: root.card.passwordHintError ? "#80FF6B6B" : "#1FFFFFFF"
        onEdited: (text) => { if (root.confirm) root.card.confirm = text; else root.card.password = text; root.card.edited() }
        onSubmitted: root.card.next()
        // The reveal toggle; the password is hidden again on each new step.
        Text {
            id: reveal
            objectName: "passwordReveal"
            property bool shown: false
            text: shown ? "\ue0ba" : "\ue0bb"
            textFormat: Text.PlainText
            color: shown ? "#B9A6FF" : "#80F4F1FF"
            font.family: "lucide"
            font.pixelSize: 18
            Behavior on text {
                SequentialAnimation {
                    NumberAnimation { target: reveal; property: "scale"; to: 0.7; duration: 100 }
                    PropertyAction {}
                    NumberAnimation { target: reveal; property: "scale"; to: 1; duration: 100 }
                }
            }
            ControlArea {
                accessibleName: ViewEnv.tr(reveal.shown ? "Скрыть" : "Показать", ViewEnv.localeRev)
                anchors.fill: parent
                anchors.margins: -6
                cursorShape: Qt.PointingHandCursor
                onClicked: reveal.shown = !reveal.shown
            }
        }
    }
    Text {
        objectName: "passwordHint"
        width: root.width
        text: ViewEnv.localeRev >= 0 ? root.card.passwordHint : ""
        textFormat: Text.PlainText
        color: root.card.passwordHintError ? "#FF6B6B" : "#8CF4F1FF"
        font: Style.ts(11, 400)
        wrapMode: Text.WordWrap
    }
    StepLink {
        objectName: "auth-forgot-password"
        visible: root.signIn
        text: ViewEnv.tr("Забыли пароль?", ViewEnv.localeRev)
        enabled: !root.card.busy
        onTapped: root.card.startPasswordReset()
    }
    TermsAcceptRow {
        objectName: "termsRow"
        width: root.width
        visible: root.step === AuthSignInState.ConfirmPassword
        accepted: root.card.termsAccepted
        onToggled: (accepted) => root.card.termsAccepted = accepted
        onOpenRequested: (doc) => root.card.openLegalLink(doc === LegalDoc.Privacy ? "privacy" : "terms")
    }
    Text {
        width: root.width
        visible: root.step === AuthSignInState.ConfirmPassword && root.card.confirmAttempted && !root.card.termsAccepted
        text: ViewEnv.tr("Чтобы создать аккаунт, примите условия использования", ViewEnv.localeRev)
        color: "#FF6B6B"
        font: Style.ts(11, 400)
        wrapMode: Text.WordWrap
    }
    StepError { width: root.width; message: root.card.error }
    StepButtons {
        width: root.width
        card: root.card
        mainName: "passwordNext"
    }
    Connections {
        target: root.card
        function onFocusRequested(input) { if (input === "password" || input === "confirm") field.focusInput() }
    }
}
