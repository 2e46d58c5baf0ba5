import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Profile

// The in-window mini chat: one chat's messages and a one-line answer field on a glass panel placed at the
// state's mini position; its header drags it. Drawn only while a mini chat is set.
Item {
    id: root
    readonly property var app: AppEnv.appState
    readonly property var t: ViewEnv.tokens

    visible: view.shown

    MiniWindowView {
        id: view
        app: root.app
    }

    GlassPanel {
        id: panel
        objectName: "miniWindow"
        x: root.app ? root.app.profile.miniPos.x : 470
        y: root.app ? root.app.profile.miniPos.y : 120
        width: 340
        height: 432
        radius: 18
        fill: root.t.panelStrong
        borderColor: root.t.border
        shadow: true

        Item {
            id: header
            objectName: "miniHeader"
            width: panel.width
            height: 52
            DragHandler {
                id: drag
                target: null
                property point last
                onActiveChanged: last = centroid.scenePosition
                onCentroidChanged: {
                    if (!active || !root.app)
                        return
                    const p = centroid.scenePosition
                    const pos = root.app.profile.miniPos
                    root.app.profile.setMiniPos(Qt.point(pos.x + p.x - last.x, pos.y + p.y - last.y))
                    last = p
                }
            }
            GradAvatar {
                id: avatar
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                diameter: 30
                initialsSize: 11
                gradient: view.gradient
                initials: view.initials
                photo: view.avatarUrl
            }
            Column {
                anchors.left: avatar.right
                anchors.leftMargin: 10
                anchors.right: close.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: parent.width
                    text: view.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: Style.ts(13.5, 600)
                    color: root.t.text
                }
                Row {
                    spacing: 4
                    SvgIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 12
                        height: 12
                        size: 12
                        strokeWidth: 1.6
                        color: root.t.faint
                        path: "M3 10h18M6 10l2-5h8l2 5M7 15a2 2 0 1 0 0 .01M17 15a2 2 0 1 0 0 .01M9 15h6"
                    }
                    Text {
                        text: ViewEnv.tr("мини-окно", ViewEnv.localeRev)
                        font: Style.ts(11)
                        color: root.t.faint
                    }
                }
            }
            Item {
                id: close
                objectName: "miniClose"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                SvgIcon {
                    anchors.centerIn: parent
                    width: 15
                    height: 15
                    size: 15
                    strokeWidth: 2
                    color: root.t.dim
                    path: "M6 6l12 12M18 6 6 18"
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: if (root.app) root.app.profile.closeMini()
                }
            }
        }

        ListView {
            id: list
            objectName: "miniMessages"
            anchors.top: header.bottom
            anchors.bottom: input.top
            width: panel.width
            clip: true
            spacing: 6
            model: view.messages
            onCountChanged: Qt.callLater(positionViewAtEnd)
            delegate: Item {
                required property var modelData
                width: ListView.view.width
                height: bubble.height
                Rectangle {
                    id: bubble
                    x: modelData.out ? parent.width - width - 12 : 12
                    width: Math.min(240, Math.max(body.implicitWidth, time.implicitWidth) + 22)
                    height: body.implicitHeight + time.implicitHeight + 12
                    radius: 13
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: modelData.out ? root.t.accent : "#14FFFFFF" }
                        GradientStop { position: 1; color: modelData.out ? "#5B3BE8" : "#14FFFFFF" }
                    }
                    Column {
                        x: 11
                        y: 6
                        width: parent.width - 22
                        Text {
                            id: body
                            width: Math.min(implicitWidth, 218)
                            anchors.right: parent.right
                            text: modelData.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignRight
                            font: Style.ts(13)
                            color: modelData.out ? "white" : root.t.text
                        }
                        Text {
                            id: time
                            anchors.right: parent.right
                            text: modelData.time
                            textFormat: Text.PlainText
                            font: Style.ts(10)
                            color: modelData.out ? "#B3FFFFFF" : root.t.faint
                        }
                    }
                }
            }
        }

        Row {
            id: input
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            x: 12
            width: panel.width - 24
            spacing: 8
            Rectangle {
                width: parent.width - 38
                height: 34
                radius: 17
                color: root.t.fieldBg
                TextInput {
                    id: field
                    objectName: "miniField"
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    verticalAlignment: TextInput.AlignVCenter
                    clip: true
                    color: root.t.text
                    font: Style.ts(13)
                    text: root.app ? root.app.profile.miniDraft : ""
                    onTextEdited: if (root.app) root.app.profile.miniSetDraft(text)
                    onAccepted: if (root.app) root.app.profile.miniSend()
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.app !== null && root.app.profile.miniDraft === ""
                        enabled: false
                        text: ViewEnv.tr("Сообщение", ViewEnv.localeRev)
                        font: Style.ts(13)
                        color: root.t.faint
                    }
                }
            }
            Rectangle {
                objectName: "miniSend"
                width: 30
                height: 30
                radius: 15
                anchors.verticalCenter: parent.verticalCenter
                color: root.t.accent
                SvgIcon {
                    anchors.centerIn: parent
                    width: 15
                    height: 15
                    size: 15
                    strokeWidth: 2.2
                    color: "white"
                    path: "M12 19V5M5 12l7-7 7 7"
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: if (root.app) root.app.profile.miniSend()
                }
            }
        }
    }
}
