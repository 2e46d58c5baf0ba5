import QtQuick
import Zelmor
import Zelmor.Widgets

// The mini chat window: the chat's name over its recent messages and a one-line field to answer. Everything
// it shows and does goes through its MiniChat.
Item {
    id: root
    property MiniChat mini: null

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: "#F20B0B10"
        border.width: 1
        border.color: "#1FFFFFFF"
        clip: true

        Item {
            id: header
            objectName: "miniHeader"
            width: parent.width
            height: 44
            DragHandler {
                target: null
                onActiveChanged: if (active) WindowControls.startDrag()
            }
            Rectangle {
                id: badge
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 26
                height: 26
                radius: 13
                color: root.mini ? root.mini.accent : "#7C5CFF"
                Text {
                    objectName: "miniInitial"
                    anchors.centerIn: parent
                    text: root.mini ? root.mini.initial : "?"
                    textFormat: Text.PlainText
                    font: Style.ts(12, 700)
                    color: "white"
                }
            }
            Text {
                anchors.left: badge.right
                anchors.leftMargin: 10
                anchors.right: closeIcon.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: root.mini ? root.mini.name : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Style.ts(13.5, 600)
                color: "white"
            }
            Item {
                id: closeIcon
                objectName: "miniClose"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                SvgIcon {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    size: 16
                    strokeWidth: 2
                    color: "#B3FFFFFF"
                    path: "M6 6l12 12M18 6 6 18"
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: if (root.mini) root.mini.close()
                }
            }
        }

        ListView {
            id: list
            objectName: "miniMessages"
            anchors.top: header.bottom
            anchors.bottom: input.top
            width: parent.width
            clip: true
            spacing: 6
            topMargin: 6
            bottomMargin: 6
            model: root.mini ? root.mini.messages : []
            delegate: Item {
                required property var modelData
                width: ListView.view.width
                height: bubble.height
                Rectangle {
                    id: bubble
                    x: modelData.out ? parent.width - width - 12 : 12
                    width: Math.min(240, body.implicitWidth + 24)
                    height: body.implicitHeight + 14
                    radius: 14
                    color: modelData.out ? (root.mini ? root.mini.accent : "#7C5CFF") : "#2A2A33"
                    Text {
                        id: body
                        x: 12
                        y: 7
                        width: Math.min(implicitWidth, 216)
                        text: modelData.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Style.ts(13.5)
                        color: "white"
                    }
                }
            }
            Connections {
                target: root.mini
                function onScrollToEnd() { list.positionViewAtEnd() }
            }
            Component.onCompleted: Qt.callLater(list.positionViewAtEnd)
        }

        Row {
            id: input
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            x: 10
            width: parent.width - 20
            spacing: 8
            Rectangle {
                width: parent.width - 48
                height: 40
                radius: 20
                color: "#1AFFFFFF"
                TextInput {
                    id: field
                    objectName: "miniField"
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    verticalAlignment: TextInput.AlignVCenter
                    clip: true
                    color: "white"
                    cursorDelegate: Rectangle {
                        width: 2
                        color: root.mini ? root.mini.accent : "#7C5CFF"
                        visible: field.cursorVisible
                    }
                    font: Style.ts(13.5)
                    onAccepted: {
                        if (root.mini) root.mini.send(text)
                        text = ""
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: field.text === ""
                        text: ViewEnv.tr("Сообщение", ViewEnv.localeRev)
                        font: Style.ts(13.5)
                        color: "#66FFFFFF"
                    }
                }
            }
            Rectangle {
                objectName: "miniSend"
                width: 40
                height: 40
                radius: 20
                color: root.mini ? root.mini.accent : "#7C5CFF"
                SvgIcon {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    size: 18
                    strokeWidth: 2.2
                    color: "white"
                    path: "M12 19V5M5 12l7-7 7 7"
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: field.accepted()
                }
            }
        }
    }

    GlyphWarmup {}
}
