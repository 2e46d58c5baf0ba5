import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth

// QR sign-in: the code itself comes with the QR card; until then the step explains and leads back to e-mail.
Column {
    id: root
    property AuthSignInState card: SignInSession.card
    spacing: 14

    StepHeader {
        width: root.width
        title: ViewEnv.tr("Войти по QR-коду", ViewEnv.localeRev)
        subtitle: ViewEnv.tr("Отсканируйте код в приложении Zelmor Chat на телефоне, чтобы войти без пароля", ViewEnv.localeRev)
    }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 200
        height: 200
        radius: 20
        color: "#0FFFFFFF"
        border.width: 1
        border.color: "#1FFFFFFF"
        Text {
            anchors.centerIn: parent
            text: ViewEnv.tr("Подготовка кода…", ViewEnv.localeRev)
            color: "#99F4F1FF"
            font: Style.ts(13, 400)
        }
    }
    StepLink {
        anchors.horizontalCenter: parent.horizontalCenter
        text: ViewEnv.tr("Продолжить с почтой", ViewEnv.localeRev)
        onTapped: root.card.continueWithEmail()
    }
}
