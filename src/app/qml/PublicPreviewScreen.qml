import QtQuick
import Zelmor
import Zelmor.Widgets

// A public group or channel for a signed-out user: its card and the way to sign in.
Wallpaper {
    id: root
    objectName: "publicPreview"
    readonly property var t: ViewEnv.tokens
    // The window has no system frame: on wide windows the shell's title bar keeps its buttons and drag.
    readonly property bool wide: width >= 720

    TitleBar {
        id: titleBar
        objectName: "previewTitleBar"
        visible: root.wide
        width: parent.width
        height: root.wide ? 34 : 0
    }

    Text {
        objectName: "previewLoading"
        anchors.centerIn: parent
        visible: !PublicPreview.loaded
        text: ViewEnv.tr("Загрузка…", ViewEnv.localeRev)
        color: root.t.dim
        font: Style.ts(14)
    }
    Rectangle {
        id: bar
        visible: PublicPreview.loaded
        y: titleBar.height
        width: parent.width
        height: 60
        color: root.t.panelChat
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: root.t.border }
        GradAvatar {
            id: barAvatar
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            diameter: 40
            gradient: PublicPreview.gradient
            initials: PublicPreview.initials
            photo: PublicPreview.avatarUrl
        }
        Column {
            anchors.left: barAvatar.right
            anchors.leftMargin: 12
            anchors.right: signIn.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            NameCluster {
                name: PublicPreview.name
                font: Style.ts(15, 700)
                verified: PublicPreview.verified
                community: PublicPreview.group
                badgeSize: 15
            }
            Text {
                text: PublicPreview.countLine
                textFormat: Text.PlainText
                color: root.t.dim
                font: Style.ts(12)
            }
        }
        GradientFill {
            id: signIn
            objectName: "previewSignIn"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: signInText.implicitWidth + 28
            height: 34
            radius: 17
            css: "linear-gradient(90deg," + Style.hex(root.t.accent) + ",#5B3BE8)"
            Text {
                id: signInText
                anchors.centerIn: parent
                text: ViewEnv.tr("Войти", ViewEnv.localeRev)
                color: "white"
                font: Style.ts(13.5, 600)
            }
            ControlArea {
                anchors.fill: parent
                onClicked: PublicPreview.exitToAuth()
            }
        }
    }
    Flickable {
        visible: PublicPreview.loaded
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: cardBox.height + 48
        Rectangle {
            id: cardBox
            objectName: "previewCard"
            y: 24
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(400, root.width - 32)
            height: cardColumn.implicitHeight + 40
            radius: 16
            color: root.t.panelStrong
            border.color: root.t.border
            Column {
                id: cardColumn
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 10
                GradAvatar {
                    anchors.horizontalCenter: parent.horizontalCenter
                    diameter: 84
                    gradient: PublicPreview.gradient
                    initials: PublicPreview.initials
                    photo: PublicPreview.avatarUrl
                }
                NameCluster {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: PublicPreview.name
                    font: Style.ts(18, 800)
                    verified: PublicPreview.verified
                    community: PublicPreview.group
                    badgeSize: 17
                }
                Text {
                    objectName: "previewHandle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: PublicPreview.handle !== ""
                    text: "@" + PublicPreview.handle
                    textFormat: Text.PlainText
                    color: root.t.dim
                    font: Style.ts(13)
                }
                Text {
                    objectName: "previewCount"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: PublicPreview.countLine
                    textFormat: Text.PlainText
                    color: root.t.accentText
                    font: Style.ts(13, 600)
                }
                Text {
                    objectName: "previewDescription"
                    width: parent.width
                    visible: PublicPreview.description !== ""
                    text: PublicPreview.description
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: root.t.dim
                    font: Style.ts(13)
                }
                GradientFill {
                    objectName: "previewJoin"
                    width: parent.width
                    height: 46
                    radius: 13
                    css: "linear-gradient(90deg," + Style.hex(root.t.accent) + ",#5B3BE8)"
                    Text {
                        anchors.centerIn: parent
                        text: ViewEnv.tr("Зарегистрироваться или войти", ViewEnv.localeRev)
                        color: "white"
                        font: Style.ts(14, 700)
                    }
                    ControlArea {
                        anchors.fill: parent
                        onClicked: PublicPreview.exitToAuth()
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: ViewEnv.tr("чтобы писать и подписаться", ViewEnv.localeRev)
                    color: root.t.faint
                    font: Style.ts(11.5)
                }
            }
        }
    }
}
