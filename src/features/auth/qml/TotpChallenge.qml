import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth

// The authenticator code screen: a glass card on wide windows, a scrolling column with an icon tile on narrow
// ones. A complete code submits itself; "Отмена" signs out.
Item {
    id: root
    readonly property ChallengeState challenge: SignInSession.challenge
    readonly property bool wide: width >= 720

    Component.onCompleted: SignInSession.openChallenge(ChallengeState.Totp)

    GlassPanel {
        id: card
        objectName: "totpCard"
        anchors.centerIn: parent
        width: root.wide ? Math.min(420 + 112, root.width - 32) : root.width
        height: root.wide ? Math.min(body.implicitHeight + 96, root.height - 24) : root.height
        fill: root.wide ? "#14FFFFFF" : "transparent"
        borderColor: root.wide ? "#1FFFFFFF" : "transparent"
        radius: root.wide ? 24 : 0

        Flickable {
            width: card.width
            height: card.height
            contentHeight: body.implicitHeight + body.y + (root.wide ? 48 : 24)
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: body
                x: root.wide ? 56 : 24
                y: root.wide ? 48 : 28
                width: card.width - 2 * x
                visible: root.challenge !== null

                Rectangle {
                    objectName: "totpTile"
                    visible: !root.wide
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 72
                    height: 72
                    radius: 22
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#7C5CFF" }
                        GradientStop { position: 1; color: "#5B3BE8" }
                    }
                    Text {
                        anchors.centerIn: parent
                        text: "\ue10b"
                        font.family: "lucide"
                        font.pixelSize: 34
                        color: "white"
                    }
                }
                Item { width: 1; height: 22; visible: !root.wide }
                Text {
                    width: body.width
                    text: "Подтверждение входа"
                    color: "#F4F1FF"
                    font: Style.ts(22, 800)
                    wrapMode: Text.WordWrap
                    horizontalAlignment: root.wide ? Text.AlignLeft : Text.AlignHCenter
                }
                Item { width: 1; height: 6 }
                Text {
                    width: body.width
                    text: "Введите 6-значный код из приложения-аутентификатора"
                    color: "#99F4F1FF"
                    font: Style.ts(14, 400)
                    wrapMode: Text.WordWrap
                    horizontalAlignment: root.wide ? Text.AlignLeft : Text.AlignHCenter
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
                    width: body.width
                    color: "#FF6B6B"
                    horizontalAlignment: Text.AlignHCenter
                    message: root.challenge ? root.challenge.error : ""
                }
                Item { width: 1; height: 24 }
                SubmitButton {
                    objectName: "challengeSubmit"
                    width: body.width
                    height: root.wide ? 52 : 54
                    label: "Подтвердить"
                    busy: root.challenge !== null && root.challenge.busy
                    onTapped: root.challenge.submit()
                }
                Item { width: 1; height: 14 }
                StepLink {
                    objectName: "cancelLink"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Отмена"
                    onTapped: root.challenge.back()
                }
            }
        }
    }
    Connections {
        target: root.challenge
        function onFocusRequested() { boxes.openKeyboard() }
    }
}
