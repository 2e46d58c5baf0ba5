import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Conversation

// Documents and music of a message: a round badge (the extension, or a note for audio), the name and size or
// length; while uploading the byte counter and a cancel, after a failure a retry.
Column {
    id: rows
    required property MediaTileView tile
    property color textColor: ViewEnv.tokens.text
    property color metaColor: ViewEnv.tokens.faint

    objectName: "fileRows"
    width: tile.blockWidth
    spacing: 8

    Repeater {
        model: rows.tile.files
        delegate: Row {
            required property var modelData
            required property int index
            objectName: "fileRow" + index
            spacing: 10
            width: rows.width
            Rectangle {
                objectName: "fileBadge"
                width: 44
                height: 44
                radius: 22
                color: ViewEnv.tokens.accent
                Text {
                    visible: !parent.parent.modelData.audio
                    anchors.centerIn: parent
                    width: parent.width - 6
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: parent.parent.modelData.badge
                    textFormat: Text.PlainText
                    color: "white"
                    font: Style.ts(10.5, 700)
                }
                SvgIcon {
                    visible: parent.parent.modelData.audio
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    size: 18
                    strokeWidth: 2
                    color: "white"
                    path: "M9 18V5l10-2v13M9 18a3 3 0 1 1-6 0 3 3 0 0 1 6 0Zm10-2a3 3 0 1 1-6 0 3 3 0 0 1 6 0Z"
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
                    width: parent.width
                    text: parent.parent.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    color: rows.textColor
                    font: Style.ts(13.5, 600)
                }
                Text {
                    objectName: "fileMeta"
                    width: parent.width
                    text: rows.tile.uploading ? rows.tile.uploadLabel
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
