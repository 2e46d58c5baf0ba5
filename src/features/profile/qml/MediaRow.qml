import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// One file, track, voice note or round video of the list tabs.
Rectangle {
    id: root
    property var app: AppEnv.appState
    property string tab: "files"
    required property string itemKey
    required property int fileIndex
    required property string title
    required property string subtitle
    required property string url
    required property bool selected
    readonly property var t: ViewEnv.tokens
    readonly property bool selecting: app.profile.selecting
    signal menuRequested(point pos, string key)
    height: 52
    radius: 10
    color: root.selected ? root.t.accentSoft : "transparent"

    Rectangle {
        id: tile
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 38
        height: 38
        radius: 10
        color: root.t.accentSoft
        SvgIcon {
            anchors.centerIn: parent
            size: 18
            color: root.t.accentText
            path: root.tab === "voice" ? "M12 3a3 3 0 0 0-3 3v6a3 3 0 0 0 6 0V6a3 3 0 0 0-3-3Zm-7 9a7 7 0 0 0 14 0M12 19v3"
                  : root.tab === "circles" ? "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18Zm-2 6v6l5-3-5-3Z"
                  : root.tab === "music" ? "M9 18V5l10-2v13M9 18a3 3 0 1 1-6 0 3 3 0 0 1 6 0Zm10-2a3 3 0 1 1-6 0 3 3 0 0 1 6 0Z"
                  : "M6 3h8l5 5v13H6V3Zm8 0v5h5"
        }
    }
    Column {
        anchors.left: tile.right
        anchors.leftMargin: 10
        anchors.right: check.visible ? check.left : parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        Text {
            width: parent.width
            text: root.title
            color: root.t.text
            font: Style.ts(13, 600)
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Text {
            textFormat: Text.PlainText
            visible: root.subtitle !== ""
            text: root.subtitle
            color: root.t.dim
            font: Style.ts(11.5)
        }
    }
    Rectangle {
        id: check
        visible: root.selecting
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        radius: 10
        color: root.selected ? root.t.accent : "transparent"
        border.color: root.selected ? root.t.accent : root.t.border
        SvgIcon {
            anchors.centerIn: parent
            visible: root.selected
            path: "M5 12l4 4 10-10"
            size: 12
            color: "white"
        }
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                root.menuRequested(mapToItem(null, mouse.x, mouse.y), root.itemKey)
            else if (root.selecting)
                root.app.profile.toggleProfileSel(root.itemKey)
            else if (root.tab === "files")
                root.app.profile.openProfileFile(root.itemKey, root.fileIndex)
            else
                root.app.profile.playProfileItem(root.itemKey, root.fileIndex)
        }
    }
}
