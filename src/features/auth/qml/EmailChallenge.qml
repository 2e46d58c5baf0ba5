import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Auth

// The e-mail code screen: six boxes that submit a complete code, a resend link and the way back.
Item {
    id: root
    readonly property ChallengeState challenge: SignInSession.challenge
    readonly property bool wide: width >= 720
    readonly property bool busy: challenge !== null && challenge.busy

    Component.onCompleted: SignInSession.openChallenge(ChallengeState.Email)

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, body.height + (root.wide ? 48 : 52))
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: body
            width: root.wide ? Math.min(420, root.width - 48) : Math.max(0, root.width - 48)
            x: (root.width - width) / 2
            y: root.wide ? Math.max(24, (scroller.height - height) / 2) : 28
            visible: root.challenge !== null

            LottieAnimation {
                objectName: "newMailAnimation"
                width: 180
                height: 180
                anchors.horizontalCenter: parent.horizontalCenter
                source: "lottie/newmail.json"
            }
            Item { width: 1; height: 20 }
            Text {
                objectName: "challengeTitle"
                width: body.width
                text: root.challenge && root.challenge.newSignIn ? ViewEnv.tr("Новый вход", ViewEnv.localeRev) : ViewEnv.tr("Подтвердите почту", ViewEnv.localeRev)
                textFormat: Text.PlainText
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
                      ? ViewEnv.tr("Код отправили на почту. Если это не вы — никому его не сообщайте.", ViewEnv.localeRev)
                      : ViewEnv.tr("Мы отправили 6-значный код на вашу почту", ViewEnv.localeRev)
                textFormat: Text.PlainText
                color: "#8CF4F1FF"
                font: Style.ts(14, 400)
                wrapMode: Text.WordWrap
            }
            // The address links back to the sign-in card, where it can be typed again.
            Item {
                id: editable
                objectName: "editableEmail"
                visible: root.challenge !== null && !root.challenge.newSignIn && root.challenge.email !== ""
                width: body.width
                height: emailRow.height
                Row {
                    id: emailRow
                    Text {
                        id: lead
                        text: ViewEnv.tr("Мы отправили код на ", ViewEnv.localeRev)
                        color: "#8CF4F1FF"
                        font: Style.ts(14, 400)
                    }
                    Text {
                        id: address
                        width: Math.min(implicitWidth, editable.width - lead.width - 5 - 12)
                        text: root.challenge ? root.challenge.email : ""
                        color: "#B9A6FF"
                        font: Style.ts(14, 500)
                        elide: Text.ElideMiddle
                        textFormat: Text.PlainText
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: emailHover.containsMouse ? "#B9A6FF" : "#00B9A6FF"
                            Behavior on color { ColorAnimation { duration: 150 } }
                        }
                    }
                    Item { width: 5; height: 1 }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\ue1f9"
                        font.family: "lucide"
                        font.pixelSize: 12
                        color: emailHover.containsMouse ? "#B9A6FF" : "#8CF4F1FF"
                    }
                }
                ControlArea {
                    id: emailHover
                    width: emailRow.width
                    height: emailRow.height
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
                    Text {
                        id: copyIcon
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\ue09e"
                        font.family: "lucide"
                        font.pixelSize: 16
                        color: "#34C759"
                    }
                    Text {
                        anchors.left: copyIcon.right
                        anchors.leftMargin: 10
                        anchors.right: note.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: ViewEnv.tr("Тестовый код: ", ViewEnv.localeRev) + (root.challenge ? root.challenge.testCode : "")
                        color: "#F4F1FF"
                        font: Style.ts(14, 700)
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                    Text {
                        id: note
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: ViewEnv.tr("нажмите, чтобы скопировать", ViewEnv.localeRev)
                        color: "#8CF4F1FF"
                        font: Style.ts(11, 400)
                    }
                }
            }
            Item { width: 1; height: 8 }
            Text {
                x: 4
                width: body.width - 4
                text: ViewEnv.tr("6-значный код из письма — обязательно", ViewEnv.localeRev)
                color: "#8CF4F1FF"
                font: Style.ts(11, 400)
                wrapMode: Text.WordWrap
            }
            Item { width: 1; height: 14; visible: errorLine.visible }
            StepError {
                id: errorLine
                objectName: "challengeError"
                width: body.width
                message: root.challenge ? root.challenge.error : ""
            }
            Item { width: 1; height: 24 }
            SubmitButton {
                objectName: "challengeSubmit"
                width: body.width
                height: root.wide ? 52 : 54
                label: ViewEnv.tr("Подтвердить", ViewEnv.localeRev)
                busy: root.busy
                busyOpacity: 0.6
                fadeDuration: 200
                onTapped: root.challenge.submit()
            }
            Item { width: 1; height: 14 }
            StepLink {
                objectName: "resendLink"
                anchors.horizontalCenter: parent.horizontalCenter
                text: ViewEnv.tr("Отправить код ещё раз", ViewEnv.localeRev)
                enabled: !root.busy
                onTapped: root.challenge.resend()
            }
            Item { width: 1; height: 4 }
            StepLink {
                objectName: "backLink"
                anchors.horizontalCenter: parent.horizontalCenter
                text: ViewEnv.tr("Назад", ViewEnv.localeRev)
                color: "#8CF4F1FF"
                enabled: !root.busy
                onTapped: root.challenge.back()
            }
        }
    }
    Connections {
        target: root.challenge
        function onFocusRequested() { boxes.openKeyboard() }
    }
}
