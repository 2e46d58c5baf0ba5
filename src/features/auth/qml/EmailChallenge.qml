import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth

// The e-mail code screen: six boxes that submit a complete code, a resend link and the way back.
Item {
    id: root
    readonly property ChallengeState challenge: SignInSession.challenge
    readonly property bool wide: width >= 720

    Component.onCompleted: SignInSession.openChallenge(ChallengeState.Email)

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, body.implicitHeight + body.topPad + 24)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: body
            readonly property int topPad: root.wide ? 0 : 28
            width: root.wide ? 420 : Math.max(0, root.width - 48)
            x: (root.width - width) / 2
            y: root.wide ? Math.max(0, (parent.height - implicitHeight) / 2) : topPad
            visible: root.challenge !== null

            Item {
                objectName: "newMailAnimation"
                width: 180
                height: 180
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Item { width: 1; height: 20 }
            Text {
                objectName: "challengeTitle"
                width: body.width
                text: root.challenge && root.challenge.newSignIn ? "Новый вход" : "Подтвердите почту"
                color: "#F4F1FF"
                font: Style.ts(root.wide ? 24 : 22, 800)
                wrapMode: Text.WordWrap
            }
            Item { width: 1; height: 8 }
            Text {
                objectName: "challengeLine"
                width: body.width
                visible: !editable.visible
                text: root.challenge && root.challenge.newSignIn
                      ? "Код отправили на почту. Если это не вы — никому его не сообщайте."
                      : "Мы отправили 6-значный код на вашу почту"
                color: "#99F4F1FF"
                font: Style.ts(14, 400)
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
            Row {
                id: editable
                objectName: "editableEmail"
                visible: root.challenge !== null && !root.challenge.newSignIn && root.challenge.email !== ""
                spacing: 5
                Text {
                    text: "Мы отправили код на "
                    color: "#99F4F1FF"
                    font: Style.ts(14, 400)
                }
                Text {
                    text: root.challenge ? root.challenge.email : ""
                    color: "#B9A8FF"
                    font: Style.ts(14, 500)
                    textFormat: Text.PlainText
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: emailHover.containsMouse ? "#B9A8FF" : "transparent"
                        Behavior on color { ColorAnimation { duration: 150 } }
                    }
                }
                Text {
                    text: "\ue1f9"
                    font.family: "lucide"
                    font.pixelSize: 12
                    color: emailHover.containsMouse ? "#B9A8FF" : "#99F4F1FF"
                    anchors.verticalCenter: parent.verticalCenter
                }
                MouseArea {
                    id: emailHover
                    width: editable.width
                    height: editable.height
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.challenge.back()
                }
            }
            Item { width: 1; height: 28 }
            AuthCodeBoxes {
                id: boxes
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.challenge ? root.challenge.code : ""
                onEdited: (text) => root.challenge.code = text
                onSubmitted: root.challenge.submit()
            }
            Item { width: 1; height: 12; visible: hint.visible }
            PressScale {
                id: hint
                objectName: "testCodeHint"
                width: body.width
                height: 44
                pressedScale: 0.99
                visible: root.challenge !== null && root.challenge.testCode !== ""
                onTapped: root.challenge.copyTestCode()
                Rectangle {
                    width: hint.width
                    height: hint.height
                    radius: 12
                    color: "#1A34C759"
                    border.color: "#6634C759"
                    Row {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 10
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "\ue09e"
                            font.family: "lucide"
                            font.pixelSize: 16
                            color: "#34C759"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 26 - 10 - note.implicitWidth - 8
                            text: "Тестовый код: " + (root.challenge ? root.challenge.testCode : "")
                            color: "#F4F1FF"
                            font: Style.ts(14, 700)
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                        }
                        Text {
                            id: note
                            anchors.verticalCenter: parent.verticalCenter
                            text: "нажмите, чтобы скопировать"
                            color: "#99F4F1FF"
                            font: Style.ts(11, 400)
                        }
                    }
                }
            }
            Item { width: 1; height: 8 }
            Text {
                x: 4
                text: "6-значный код из письма — обязательно"
                color: "#80F4F1FF"
                font: Style.ts(12, 400)
            }
            Item { width: 1; height: 14; visible: errorLine.visible }
            StepError {
                id: errorLine
                objectName: "challengeError"
                width: body.width
                color: "#FF6B6B"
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
                objectName: "resendLink"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Отправить код ещё раз"
                onTapped: root.challenge.resend()
            }
            Item { width: 1; height: 4 }
            StepLink {
                objectName: "backLink"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Назад"
                color: "#99F4F1FF"
                onTapped: root.challenge.back()
            }
        }
    }
    Connections {
        target: root.challenge
        function onFocusRequested() { boxes.openKeyboard() }
    }
}
