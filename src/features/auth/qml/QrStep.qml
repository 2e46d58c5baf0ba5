import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth

// QR sign-in: a fresh QR sign-in while the step is on screen, its polling stopped when the step goes.
Column {
    id: root
    property AuthSignInState card: SignInSession.card
    readonly property int qrCard: card.qrCard
    spacing: 14

    Component.onCompleted: Qt.callLater(root.card.startQr)
    Component.onDestruction: root.card.stopQr()

    WelcomeTitle {
        anchors.horizontalCenter: parent.horizontalCenter
        size: 24
    }
    Text {
        width: root.width
        text: ViewEnv.tr("Отсканируйте код в приложении Zelmor Chat на телефоне, чтобы войти без пароля", ViewEnv.localeRev)
        color: "#8CF4F1FF"
        font: Style.ts(13, 400)
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }
    Rectangle {
        objectName: "qrCard"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 216
        height: 216
        radius: 18
        color: "white"
        QrCodeItem {
            anchors.centerIn: parent
            width: 192
            height: 192
            visible: root.qrCard === AuthSignInState.Code || root.qrCard === AuthSignInState.Scanned
            text: visible ? root.card.qrToken : ""
        }
        Text {
            anchors.centerIn: parent
            visible: root.qrCard === AuthSignInState.Preparing
            text: ViewEnv.tr("Подготовка кода…", ViewEnv.localeRev)
            color: "#777777"
            font: Style.ts(12.5, 400)
        }
        Column {
            anchors.centerIn: parent
            visible: root.qrCard === AuthSignInState.Expired
            spacing: 10
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: ViewEnv.tr("QR-код истёк", ViewEnv.localeRev)
                color: "#111111"
                font: Style.ts(13, 600)
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: ViewEnv.tr("Обновить", ViewEnv.localeRev)
                color: "#5B3BE8"
                font: Style.ts(13, 700)
                MouseArea { anchors.fill: parent; onClicked: root.card.startQr() }
            }
        }
    }
    Text {
        width: root.width
        visible: root.qrCard === AuthSignInState.Scanned
        text: ViewEnv.tr("Отсканировано — подтвердите вход на телефоне", ViewEnv.localeRev)
        color: "#B9A6FF"
        font: Style.ts(12.5, 600)
        horizontalAlignment: Text.AlignHCenter
    }
    StepLink {
        anchors.horizontalCenter: parent.horizontalCenter
        text: ViewEnv.tr("Продолжить с почтой", ViewEnv.localeRev)
        onTapped: root.card.continueWithEmail()
    }
}
