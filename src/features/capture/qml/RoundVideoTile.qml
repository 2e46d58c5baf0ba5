import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Capture

// A round (or rounded-square) video note in the message list: its frame, the remaining time, the send time,
// and while it plays the progress along its outline; a tap plays or pauses it with sound.
Item {
    id: tile
    required property NoteTileView note

    objectName: "roundTile"
    // The bubble sizes itself by what its parts want: a fixed size alone would want nothing.
    implicitWidth: 190
    implicitHeight: 190
    width: 190
    height: 190

    Rectangle {
        id: frame
        objectName: "roundFrame"
        anchors.fill: parent
        radius: RecorderRules.shapeRadius(tile.note.shape, 190)
        color: ViewEnv.tokens.cardBg
        border.width: tile.note.current ? 3 : 0
        border.color: "#E6FFFFFF"
        // The picture clipped, anti-aliased, to the note's shape. Under the software scene graph a layer is
        // drawn offscreen and painted again on every frame: there the video item cuts its own corners.
        readonly property bool drawsEffects: GraphicsInfo.api !== GraphicsInfo.Software
        layer.enabled: drawsEffects && (preview.live || tile.note.current)
        layer.effect: RoundedClip { radius: frame.radius }
        RoundInlinePreview {
            id: preview
            note: tile.note
            pool: RoundPreviewPool
        }
        NoteVideo {
            objectName: "roundPreviewVideo"
            anchors.fill: parent
            visible: preview.live && !tile.note.current
            output: preview.output
            softwareRadius: frame.drawsEffects ? 0 : frame.radius
        }
        // The window's player shows the note while it is the current clip.
        Loader {
            anchors.fill: parent
            active: tile.note.current && tile.note.app !== null && tile.note.app.notes.playback !== null
            sourceComponent: NoteVideo {
                output: tile.note.app.notes.playback.videoController
                softwareRadius: frame.drawsEffects ? 0 : frame.radius
            }
        }
        SvgIcon {
            anchors.centerIn: parent
            visible: !tile.note.playing
            width: 26
            height: 26
            size: 26
            strokeWidth: 2
            filled: true
            color: "white"
            path: "M7 4.5 19 12 7 19.5Z"
            Rectangle {
                z: -1
                anchors.centerIn: parent
                width: 52
                height: 52
                radius: 26
                color: "#4D000000"
            }
        }
    }
    Rectangle {
        objectName: "roundProgress"
        visible: tile.note.current
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 6
        width: 150 * tile.note.progress
        height: 3
        radius: 1.5
        color: "#E6FFFFFF"
    }
    Rectangle {
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 8
        width: leftRow.implicitWidth + 14
        height: 20
        radius: 10
        color: "#8C000000"
        Row {
            id: leftRow
            anchors.centerIn: parent
            spacing: 4
            Text {
                textFormat: Text.PlainText
                id: left
                objectName: "roundTimeLeft"
                text: tile.note.timeLeft
                color: "white"
                font: Style.ts(11, 700)
            }
            SvgIcon {
                objectName: "roundMuted"
                visible: preview.live && !tile.note.current
                anchors.verticalCenter: parent.verticalCenter
                width: 12
                height: 12
                size: 12
                strokeWidth: 2
                color: "#CCFFFFFF"
                path: "M11 5 6 9H2v6h4l5 4V5ZM23 9l-6 6M17 9l6 6"
            }
        }
    }
    Rectangle {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 8
        width: time.implicitWidth + 14
        height: 20
        radius: 10
        color: "#8C000000"
        Text {
            textFormat: Text.PlainText
            id: time
            anchors.centerIn: parent
            text: tile.note.failed ? "⚠ " + tile.note.timeLabel : tile.note.timeLabel
            color: "#E6FFFFFF"
            font: Style.ts(11)
        }
    }
    ControlArea {
        accessibleName: ViewEnv.tr("Воспроизвести", ViewEnv.localeRev)
        anchors.fill: parent
        onClicked: tile.note.toggle()
        onPositionChanged: mouse => {
            if (pressed && tile.note.current)
                tile.note.seek(NoteTileRules.scrubFraction(mouse.x, mouse.y), 1)
        }
    }
}
