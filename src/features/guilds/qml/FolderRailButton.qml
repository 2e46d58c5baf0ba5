import QtQuick
import Zelmor.Widgets

// One chat folder in the rail: its emoji with the unread total, its name under it; a tap selects it.
Item {
    id: root
    property var folder: ({})
    readonly property bool selected: folder.selected === true
    readonly property int unread: folder.unread || 0
    signal tapped()

    width: 66
    height: column.height + 18
    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 2
        anchors.rightMargin: 2
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        radius: 16
        color: root.selected ? ViewEnv.tokens.hover
                             : (area.containsMouse ? Qt.rgba(ViewEnv.tokens.hover.r, ViewEnv.tokens.hover.g,
                                                             ViewEnv.tokens.hover.b, ViewEnv.tokens.hover.a * 0.6)
                                                   : "transparent")
    }
    Column {
        id: column
        y: 9
        width: parent.width
        spacing: 4
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 34
            height: 34
            Text {
                anchors.centerIn: parent
                text: root.folder.emoji || ""
                textFormat: Text.PlainText
                font: Style.ts(17)
            }
            Rectangle {
                objectName: "folderBadge"
                visible: root.unread > 0
                x: parent.width + 7 - width / 2
                y: -5
                height: 16
                width: Math.max(16, count.implicitWidth + 8)
                radius: 8
                color: ViewEnv.tokens.accent
                border.width: 1.5
                border.color: ViewEnv.tokens.panel
                Text {
                    id: count
                    anchors.centerIn: parent
                    text: String(root.unread)
                    textFormat: Text.PlainText
                    font: Style.ts(10, 700)
                    color: "white"
                }
            }
        }
        Text {
            width: parent.width - 4
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: root.folder.name || ""
            textFormat: Text.PlainText
            font: Style.ts(10, 600)
            color: root.selected ? ViewEnv.tokens.accentText : ViewEnv.tokens.dim
        }
    }
    ControlArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
