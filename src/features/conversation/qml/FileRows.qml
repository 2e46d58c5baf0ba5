import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Conversation

// Documents and music of a message: a badge with the extension, or the disc of a music file with its play mark,
// the name and size or length; while uploading the byte counter and a cancel, after a failure a retry. On an
// outgoing bubble the badge is translucent white: the accent would vanish into the bubble's own.
Column {
    id: rows
    required property MediaTileView tile
    property color textColor: ViewEnv.tokens.text
    property color metaColor: ViewEnv.tokens.faint
    property bool out: false

    objectName: "fileRows"
    width: tile.blockWidth
    spacing: 8

    Repeater {
        model: rows.tile.files
        delegate: Item {
            id: entry
            required property var modelData
            required property int index
            objectName: "fileRow" + index
            width: rows.width
            height: line.height
            // A tap anywhere on the row opens the file (the upload's cancel and retry on the badge come first).
            MouseArea {
                objectName: "fileRowTap"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: rows.tile.openFile(entry.index)
                onPressAndHold: if (entry.modelData.cover) rows.tile.openCover(entry.index)
            }
            Row {
                id: line
                readonly property var modelData: entry.modelData
                spacing: 10
                width: parent.width
                Rectangle {
                    readonly property bool audio: parent.modelData.audio
                    objectName: "fileBadge"
                    width: 44
                    height: 44
                    radius: audio ? 22 : 12
                    color: audio ? (rows.out ? "#3DFFFFFF" : ViewEnv.tokens.accent)
                        : (rows.out ? "#33FFFFFF" : ViewEnv.tokens.accentSoft)
                    // A music file's cover from its tags, decoded as a disc, under a veil that keeps the play
                    // mark readable.
                    Image {
                        objectName: "fileCover"
                        visible: parent.parent.modelData.audio && parent.parent.modelData.cover !== undefined
                                 && parent.parent.modelData.cover !== ""
                        anchors.fill: parent
                        source: visible ? parent.parent.modelData.cover : ""
                        sourceSize: Qt.size(88, 88)
                        fillMode: Image.PreserveAspectCrop
                        asynchronous: true
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: "#4D000000"
                        }
                    }
                    Text {
                        visible: !parent.parent.modelData.audio
                        anchors.centerIn: parent
                        width: parent.width - 6
                        horizontalAlignment: Text.AlignHCenter
                        elide: Text.ElideRight
                        text: parent.parent.modelData.badge
                        textFormat: Text.PlainText
                        color: rows.textColor
                        font: Style.ts(9.5, 800)
                    }
                    // A music file plays here: a play mark, two bars while it plays.
                    SvgIcon {
                        objectName: parent.parent.modelData.playing ? "filePause" : "filePlay"
                        visible: parent.parent.modelData.audio
                        anchors.centerIn: parent
                        anchors.horizontalCenterOffset: parent.parent.modelData.playing ? 0 : 2
                        width: 16
                        height: 16
                        size: 16
                        strokeWidth: 2.4
                        color: "white"
                        filled: !parent.parent.modelData.playing
                        path: parent.parent.modelData.playing ? "M7 5v14M17 5v14" : "M7 4.5 19 12 7 19.5Z"
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: rows.tile.uploading || rows.tile.failed
                        cursorShape: Qt.PointingHandCursor
                        onClicked: rows.tile.failed ? rows.tile.retryUpload() : rows.tile.cancelUpload()
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 54
                    Text {
                        objectName: "fileTitle"
                        width: parent.width
                        text: parent.parent.modelData.audio && parent.parent.modelData.title ? parent.parent.modelData.title
                                                                                             : parent.parent.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: rows.textColor
                        font: Style.ts(13.5, 600)
                    }
                    Text {
                        objectName: "fileMeta"
                        width: parent.width
                        readonly property var meta: parent.parent.modelData.meta || []
                        // Playing: where the player is and how long the clip is, before the artist and name.
                        text: rows.tile.uploading ? rows.tile.uploadLabel
                            : parent.parent.modelData.current && rows.tile.clipLine !== ""
                                ? [rows.tile.clipLine].concat(meta).join(" · ")
                            : parent.parent.modelData.audio && meta.length > 0 ? meta.join(" · ")
                            : parent.parent.modelData.audio && parent.parent.modelData.dur !== ""
                                ? parent.parent.modelData.dur : parent.parent.modelData.size
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: rows.metaColor
                        font: Style.ts(12)
                    }
                }
            }
        }
    }
}
