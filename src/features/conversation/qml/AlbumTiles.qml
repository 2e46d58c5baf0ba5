import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Capture
import Zelmor.Features.Conversation

// An album's mosaic: each photo or video poster in its cell, a play mark and length on videos, and the upload
// ring with its byte counter and cancel while the album uploads (retry once it failed).
Item {
    id: album
    required property MediaTileView tile
    // The album's outer corners; the tiles meet square inside it.
    property real radius: 13

    objectName: "albumTiles"
    implicitWidth: tile.blockWidth
    implicitHeight: tile.blockHeight
    // A clip is a rectangle on every renderer: the corners are cut from the album's layer.
    layer.enabled: radius > 0
    layer.effect: RoundedClip { radius: album.radius }

    Repeater {
        model: album.tile.tiles
        delegate: Rectangle {
            id: cell
            required property var modelData
            required property int index
            objectName: "albumTile" + index
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            clip: true
            color: ViewEnv.dark ? "#2A2F36" : "#E3E7EC"
            // A tap opens the viewer on this file, the picture flying from where the tile is.
            MouseArea {
                objectName: "albumTileTap"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    const at = parent.mapToItem(null, 0, 0)
                    album.tile.openTile(parent.index, at.x, at.y, parent.width, parent.height)
                }
            }
            Image {
                anchors.fill: parent
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                // A local picture decodes small; service pictures come in their own size variant.
                sourceSize: parent.modelData.url === "" ? Qt.size(520, 0) : Qt.size(-1, -1)
                source: parent.modelData.url === "" ? parent.modelData.local
                    : AvatarLook.photoSource(parent.modelData.url, 0, Screen.devicePixelRatio,
                                             Math.max(parent.width, parent.height), AvatarLook.generation)
            }
            // A video plays inline, muted and looping.
            Loader {
                id: inline
                readonly property bool showsVideo: item !== null && item.model.showsVideo
                readonly property string label: item !== null ? item.model.label : ""
                anchors.fill: parent
                active: parent.modelData.video
                sourceComponent: Item {
                    readonly property alias model: video
                    InlineVideoModel {
                        id: video
                        tile: album.tile
                        fileIndex: inline.parent.index
                    }
                    NoteVideo {
                        objectName: "inlineVideo"
                        anchors.fill: parent
                        visible: video.showsVideo
                        output: video.output
                    }
                }
            }
            Rectangle {
                visible: parent.modelData.video && !inline.showsVideo
                anchors.centerIn: parent
                width: 44
                height: 44
                radius: 22
                color: "#73000000"
                SvgIcon {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    size: 18
                    color: "white"
                    filled: true
                    path: "M7 4.5 19 12 7 19.5Z"
                }
            }
            // The time left (or the stored length) on a dark pill, with the muted mark while it plays inline.
            Rectangle {
                objectName: "videoPill"
                visible: cell.modelData.video && (videoLabel.text !== "" || inline.showsVideo)
                x: 6
                y: 6
                width: pillRow.implicitWidth + 12
                height: pillRow.implicitHeight + 5
                radius: 9
                color: "#99000000"
                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 4
                    Text {
                        id: videoLabel
                        objectName: "videoLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: inline.label !== "" ? inline.label : cell.modelData.dur
                        textFormat: Text.PlainText
                        color: "white"
                        font: Style.ts(11, 600)
                    }
                    SvgIcon {
                        objectName: "videoMuted"
                        visible: inline.showsVideo
                        anchors.verticalCenter: parent.verticalCenter
                        width: 11
                        height: 11
                        size: 11
                        strokeWidth: 2
                        color: "white"
                        path: "M11 5 6 9H2v6h4l5 4Z M22 9l-6 6 M16 9l6 6"
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "albumUpload"
        visible: album.tile.uploading || album.tile.failed
        anchors.centerIn: parent
        width: 52
        height: 52
        radius: 26
        color: "#8C000000"
        SvgIcon {
            anchors.centerIn: parent
            width: 20
            height: 20
            size: 20
            strokeWidth: 2.2
            color: "white"
            path: album.tile.failed ? "M4 12a8 8 0 1 0 2.3-5.6M4 4v5h5" : "M6 6l12 12M18 6 6 18"
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: album.tile.failed ? album.tile.retryUpload() : album.tile.cancelUpload()
        }
    }
    Text {
        objectName: "albumUploadLabel"
        visible: album.tile.uploading
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        text: album.tile.uploadLabel
        textFormat: Text.PlainText
        color: "white"
        font: Style.ts(11.5, 600)
        style: Text.Outline
        styleColor: "#73000000"
    }
}
