import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth

// The reset-code step: six boxes that advance by themselves on the sixth digit, and a resend link.
Column {
    id: root
    property AuthSignInState card: SignInSession.card
    readonly property string sentTo: card.email.trim()
    spacing: 14

    LottieAnimation {
        objectName: "newMailAnimation"
        width: 180
        height: 180
        anchors.horizontalCenter: parent.horizontalCenter
        source: "lottie/newmail.json"
    }
    StepHeader {
        width: root.width
        title: ViewEnv.tr("Восстановление пароля", ViewEnv.localeRev)
        subtitle: root.sentTo !== ""
                  ? ViewEnv.tr("Мы отправили 6-значный код на", ViewEnv.localeRev) + " " + root.sentTo
                  : ViewEnv.tr("Если аккаунт с этой почтой есть, мы отправили код. Проверьте входящие и папку «Спам».", ViewEnv.localeRev)
    }
    AuthCodeBoxes {
        id: boxes
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.card.resetCode
        onEdited: (text) => { root.card.resetCode = text; root.card.edited() }
        onSubmitted: root.card.next()
    }
    Text {
        objectName: "testCodeHint"
        width: root.width
        visible: root.card.testCode !== ""
        text: ViewEnv.tr("Тестовый код:", ViewEnv.localeRev) + " " + root.card.testCode
        textFormat: Text.PlainText
        color: "#34C759"
        font: Style.ts(13, 600)
        horizontalAlignment: Text.AlignHCenter
        ControlArea { anchors.fill: parent; onClicked: root.card.copyTestCode() }
    }
    Text {
        width: root.width
        text: ViewEnv.tr("6-значный код из письма — обязательно", ViewEnv.localeRev)
        color: "#8CF4F1FF"
        font: Style.ts(11, 400)
        horizontalAlignment: Text.AlignHCenter
    }
    StepError { width: root.width; message: root.card.error }
    StepButtons {
        width: root.width
        card: root.card
        mainName: "resetCodeNext"
    }
    StepLink {
        anchors.horizontalCenter: parent.horizontalCenter
        text: ViewEnv.tr("Отправить код ещё раз", ViewEnv.localeRev)
        onTapped: root.card.resendPasswordReset()
    }
    RecaptchaNotice {
        width: root.width
    }
    Connections {
        target: root.card
        function onFocusRequested(input) { if (input === "resetCode") boxes.openKeyboard() }
    }
}
