import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth

// The content of the authenticator code screen; `compact` adds the icon tile and centres the texts.
Column {
    id: root
    property ChallengeState challenge: null
    property bool compact: false
    readonly property bool busy: challenge !== null && challenge.busy

    function openKeyboard() { boxes.openKeyboard() }

    GradientFill {
        objectName: "totpTile"
        visible: root.compact
        anchors.horizontalCenter: parent.horizontalCenter
        width: 72
        height: 72
        radius: 22
        css: "linear-gradient(135deg,#7C5CFF,#5B3BE8)"
        Text {
            anchors.centerIn: parent
            text: "\ue10b"
            font.family: "lucide"
            font.pixelSize: 34
            color: "white"
        }
    }
    Item { width: 1; height: 22; visible: root.compact }
    Text {
        width: root.width
        text: ViewEnv.tr("Подтверждение входа", ViewEnv.localeRev)
        color: "#F4F1FF"
        font: Style.ts(22, 800)
        wrapMode: Text.WordWrap
        horizontalAlignment: root.compact ? Text.AlignHCenter : Text.AlignLeft
    }
    Item { width: 1; height: 6 }
    Text {
        width: root.width
        text: ViewEnv.tr("Введите 6-значный код из приложения-аутентификатора", ViewEnv.localeRev)
        color: "#8CF4F1FF"
        font: Style.ts(14, 400)
        wrapMode: Text.WordWrap
        horizontalAlignment: root.compact ? Text.AlignHCenter : Text.AlignLeft
    }
    Item { width: 1; height: 28 }
    AuthCodeBoxes {
        id: boxes
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.challenge ? root.challenge.code : ""
        onEdited: (text) => root.challenge.code = text
        onSubmitted: root.challenge.submit()
    }
    Item { width: 1; height: 16; visible: errorLine.visible }
    StepError {
        id: errorLine
        objectName: "challengeError"
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        message: root.challenge ? root.challenge.error : ""
    }
    Item { width: 1; height: 24 }
    SubmitButton {
        objectName: "challengeSubmit"
        width: root.width
        height: root.compact ? 54 : 52
        label: ViewEnv.tr("Подтвердить", ViewEnv.localeRev)
        busy: root.busy
        onTapped: root.challenge.submit()
    }
    Item { width: 1; height: 14 }
    StepLink {
        objectName: "cancelLink"
        anchors.horizontalCenter: parent.horizontalCenter
        text: ViewEnv.tr("Отмена", ViewEnv.localeRev)
        enabled: !root.busy
        onTapped: root.challenge.back()
    }
}
