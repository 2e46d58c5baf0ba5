import QtQuick
import Zelmor.Widgets

// One folder of the chat menu's folder page: its emoji on a tinted tile, its name and a check circle.
Rectangle {
    id: row
    property string folderId
    property string name
    property string emoji
    property color tint
    property bool inFolder
    signal tapped

    objectName: "folderPick_" + folderId
    height: 40
    radius: 10
    color: area.containsMouse ? ViewEnv.tokens.hover : "transparent"
    Rectangle {
        id: tile
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        radius: 9
        color: row.tint
        Text {
            anchors.centerIn: parent
            text: row.emoji
            textFormat: Text.PlainText
            font.pixelSize: 15
        }
    }
    Text {
        x: tile.x + tile.width + 10
        width: check.x - x - 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Style.ts(13.5, 500)
        color: ViewEnv.tokens.text
    }
    Rectangle {
        id: check
        objectName: "folderCheck"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        radius: 10
        color: row.inFolder ? ViewEnv.tokens.accent : "transparent"
        border.width: row.inFolder ? 0 : 2
        border.color: ViewEnv.tokens.faint
        SvgIcon {
            visible: row.inFolder
            anchors.centerIn: parent
            width: 12
            height: 12
            size: 12
            path: "M5 12l4 4 10-10"
            color: "white"
            strokeWidth: 2.4
        }
    }
    ControlArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tapped()
    }
}
