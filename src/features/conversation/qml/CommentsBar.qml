import QtQuick
import Zelmor.Widgets

// The bar under a channel post that opens its discussion.
Item {
    id: bar
    property string label: ""
    signal open

    objectName: "commentsBar"
    readonly property bool fillWidth: true
    readonly property real minimumWidth: 180
    implicitWidth: 180
    implicitHeight: box.height + 4

    Rectangle {
        id: box
        y: 4
        width: bar.width
        height: text.implicitHeight + 18
        radius: 14
        color: ViewEnv.tokens.bubbleIn
        border.width: 1
        border.color: ViewEnv.tokens.border
        SvgIcon {
            id: glyph
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            size: 16
            strokeWidth: 1.8
            color: ViewEnv.tokens.accentText
            path: "M21 11.5a8.38 8.38 0 0 1-9 8.5 8.5 8.5 0 0 1-3.8-.9L3 21l1.9-5.2A8.38 8.38 0 0 1 12 3a8.5 8.5 0 0 1 9 8.5z"
        }
        Text {
            textFormat: Text.PlainText
            id: text
            x: 38
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 38 - 34
            text: bar.label
            font: Style.ts(13.5, 600)
            color: ViewEnv.tokens.accentText
            elide: Text.ElideRight
        }
        SvgIcon {
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            size: 14
            strokeWidth: 2
            color: ViewEnv.tokens.faint
            path: "M9 18l6-6-6-6"
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: bar.open()
        }
    }
}
