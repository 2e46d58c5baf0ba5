import QtQuick
import Zelmor.Widgets

// A folder row of the folder manager: open by tap, delete, and a grip that drags the row at once.
Item {
    id: row
    required property string folderId
    required property string name
    required property string emoji
    required property string folderColor
    required property string caption
    required property int index
    signal opened(string folderId)
    signal deleted(string folderId)
    signal dropped(int from, real offset)

    property real dragOffset: 0
    readonly property color tint: folderColor
    objectName: "folderRow_" + folderId
    z: grip.pressed ? 1 : 0
    transform: Translate { y: row.dragOffset }

    Rectangle {
        width: parent.width
        height: 1
        visible: row.index > 0
        color: ViewEnv.tokens.border
    }
    TapFill {
        objectName: "folderOpen_" + row.folderId
        x: 4
        y: 4
        width: parent.width - 80
        height: parent.height - 8
        radius: 12
        padding: 0
        pressedColor: MobileTokens.mHover(ViewEnv.tokens)
        onTapped: row.opened(row.folderId)
        Rectangle {
            id: tile
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 38
            height: 38
            radius: 11
            color: Qt.alpha(row.tint, 0.18)
            Text {
                anchors.centerIn: parent
                text: row.emoji
                textFormat: Text.PlainText
                font.pixelSize: 18
            }
        }
        Column {
            x: 58
            width: parent.width - 62
            anchors.verticalCenter: parent.verticalCenter
            Text {
                width: parent.width
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Style.mts(15, 600)
                color: ViewEnv.tokens.text
            }
            Text {
                objectName: "folderCaption_" + row.folderId
                text: row.caption
                textFormat: Text.PlainText
                font: Style.mts(12.5)
                color: ViewEnv.tokens.dim
            }
        }
    }
    PressScale {
        objectName: "folderDelete_" + row.folderId
        accessibleName: ViewEnv.tr("Удалить", ViewEnv.localeRev)
        x: parent.width - 74
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 34
        pressedScale: 0.94
        onTapped: row.deleted(row.folderId)
        SvgIcon {
            anchors.centerIn: parent
            width: 17
            height: 17
            size: 17
            path: "M3 6h18M8 6V4h8v2M6 6l1 14h10l1-14"
            color: "#FF6B7E"
        }
    }
    MouseArea {
        id: grip
        objectName: "folderGrip_" + row.folderId
        property real startY: 0
        x: parent.width - 38
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 34
        preventStealing: true
        onPressed: (mouse) => grip.startY = grip.mapToItem(null, mouse.x, mouse.y).y
        onPositionChanged: (mouse) => row.dragOffset = grip.mapToItem(null, mouse.x, mouse.y).y - grip.startY
        onReleased: { row.dropped(row.index, row.dragOffset); row.dragOffset = 0 }
        onCanceled: row.dragOffset = 0
        SvgIcon {
            anchors.centerIn: parent
            width: 18
            height: 18
            size: 18
            filled: true
            path: "M9 6a1.5 1.5 0 1 1 0 .01ZM15 6a1.5 1.5 0 1 1 0 .01ZM9 12a1.5 1.5 0 1 1 0 .01ZM15 12a1.5 1.5 0 1 1 0 .01ZM9 18a1.5 1.5 0 1 1 0 .01ZM15 18a1.5 1.5 0 1 1 0 .01Z"
            color: ViewEnv.tokens.faint
        }
    }
}
