import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Conversation

// A GIF of a message: playing in its tile (a veil while it arrives, a broken-picture box when it cannot be
// fetched), or its emoji on its gradient when it has no address; the "GIF" badge, and the favourite star of
// a GIF from the provider.
Item {
    id: gif
    required property MediaTileView tile

    objectName: "gifTile"
    implicitWidth: tile.blockWidth
    implicitHeight: tile.blockHeight

    Item {
        id: face
        anchors.fill: parent
        // Clipped, anti-aliased, to the tile's corners.
        layer.enabled: true
        layer.effect: RoundedClip { radius: 14 }

        GradientFill {
            anchors.fill: parent
            visible: gif.tile.gifUrl === ""
            radius: 14
            css: gif.tile.gifBackground
            Text {
                anchors.centerIn: parent
                text: gif.tile.gifEmoji
                textFormat: Text.PlainText
                font.pixelSize: 60
            }
        }
        // The file comes through the window's media cache, then plays from disk.
        GifSource {
            id: file
            address: gif.tile.gifUrl
        }
        AnimatedImage {
            id: picture
            objectName: "gifPicture"
            anchors.fill: parent
            visible: gif.tile.gifUrl !== ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            playing: gif.visible
            source: file.source
        }
        Rectangle {
            anchors.fill: parent
            visible: gif.tile.gifUrl !== "" && !broken.visible && picture.status !== Image.Ready
            color: "#14FFFFFF"
        }
        Rectangle {
            id: broken
            objectName: "gifBroken"
            anchors.fill: parent
            visible: gif.tile.gifUrl !== "" && (file.failed || picture.status === Image.Error)
            color: "#22000000"
            SvgIcon {
                anchors.centerIn: parent
                width: 26
                height: 26
                size: 26
                strokeWidth: 1.6
                color: "#66FFFFFF"
                path: "M4 5h16v14H4zM4 15l4-4 3 3M14 11l6 6M20 11l-6 6"
            }
        }
    }
    Rectangle {
        objectName: "gifBadge"
        x: 8
        y: 8
        width: badge.implicitWidth + 14
        height: badge.implicitHeight + 4
        radius: 7
        color: "#80080510"
        Text {
            id: badge
            anchors.centerIn: parent
            text: "GIF"
            textFormat: Text.PlainText
            font.pixelSize: Style.ts(10).pixelSize
            font.weight: 800
            font.letterSpacing: 0.5
            color: "white"
        }
    }
    FavoriteStar {
        objectName: "gifStar"
        visible: gif.tile.gifFavorite
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 6
        active: gif.tile.gifStarred
        onTapped: gif.tile.toggleGifFavorite()
    }
}
