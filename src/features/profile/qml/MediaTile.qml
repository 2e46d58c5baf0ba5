import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// One photo or video of the media grid: the picture cut to the square, the play mark and the length of a
// video, the selection circle and frame.
Item {
    id: root
    property var app: AppEnv.appState
    required property string itemKey
    required property int fileIndex
    required property string picture
    required property string duration
    required property bool isVideo
    required property bool selected
    required property int pictureWidth
    required property int pictureHeight
    readonly property var t: ViewEnv.tokens
    readonly property bool selecting: app.profile.selecting
    signal menuRequested(point pos, string key)

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: root.t.cardBg
        clip: true
        Image {
            objectName: "tilePicture"
            // Decoded on the loader's worker at the tile's size, its short side covering the tile, so the
            // image cache keeps tile-sized pictures; the full decode when the picture's shape is unknown.
            readonly property int decodeSide: Math.ceil(Math.max(root.width, root.height))
            readonly property bool known: root.pictureWidth > 0 && root.pictureHeight > 0
            anchors.fill: parent
            sourceSize.width: known && root.pictureWidth < root.pictureHeight ? decodeSide : 0
            sourceSize.height: known && root.pictureWidth >= root.pictureHeight ? decodeSide : 0
            visible: root.picture !== ""
            source: root.picture === "" ? ""
                : AvatarLook.photoSource(root.picture, 0, Screen.devicePixelRatio, 360, AvatarLook.generation)
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
        Rectangle {
            anchors.fill: parent
            visible: root.isVideo
            color: "#33000000"
            SvgIcon {
                anchors.centerIn: parent
                path: "M8 5v14l11-7L8 5Z"
                filled: true
                size: 22
                color: "white"
            }
        }
        Rectangle {
            visible: root.isVideo && root.duration !== ""
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 4
            width: durText.implicitWidth + 8
            height: durText.implicitHeight + 2
            radius: 4
            color: "#AA000000"
            Text {
                textFormat: Text.PlainText
                id: durText
                anchors.centerIn: parent
                text: root.duration
                color: "white"
                font: Style.ts(10.5)
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: root.selected
        radius: 8
        color: "transparent"
        border.width: 2.5
        border.color: root.t.accent
    }
    Rectangle {
        visible: root.selecting
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 6
        width: 20
        height: 20
        radius: 10
        color: root.selected ? root.t.accent : "#66000000"
        border.color: root.selected ? root.t.accent : "white"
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
            else
                root.app.profile.openProfileItem(root.itemKey, root.fileIndex)
        }
    }
}
