import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Chat

// A GIF of a message, playing in its tile, with the favourite star of a GIF from the provider.
Item {
    id: gif
    required property MediaTileView tile

    objectName: "gifTile"
    implicitWidth: tile.blockWidth
    implicitHeight: tile.blockHeight

    Rectangle {
        anchors.fill: parent
        radius: 10
        clip: true
        color: ViewEnv.dark ? "#2A2F36" : "#E3E7EC"
        // The file comes through the window's media cache, then plays from disk.
        GifSource {
            id: file
            address: gif.tile.gifUrl
        }
        AnimatedImage {
            objectName: "gifPicture"
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            playing: gif.visible
            source: file.source
        }
    }
    Rectangle {
        objectName: "gifStar"
        visible: gif.tile.gifFavorite
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 6
        width: 28
        height: 28
        radius: 14
        color: "#73000000"
        SvgIcon {
            anchors.centerIn: parent
            width: 16
            height: 16
            size: 16
            strokeWidth: 1.8
            color: gif.tile.gifStarred ? "#FFC93C" : "white"
            filled: gif.tile.gifStarred
            path: "M12 3.5l2.6 5.3 5.9.9-4.3 4.1 1 5.8L12 16.9l-5.2 2.7 1-5.8-4.3-4.1 5.9-.9Z"
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: gif.tile.toggleGifFavorite()
        }
    }
}
