import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Capture

// The body of a voice note's bubble: play button, waveform (the seek bar of the playing note), length and
// time, the transcript button and the transcript.
Column {
    id: tile
    required property NoteTileView note
    property color metaColor: ViewEnv.tokens.faint
    readonly property bool onAccent: note.out
    readonly property real waveWidth: NoteTileRules.waveWidth(note.samples.length, Window.width > 0 ? Window.width : 1180)

    objectName: "voiceTile"
    spacing: 4

    Row {
        spacing: 10
        Rectangle {
            objectName: "voicePlay"
            width: 40
            height: 40
            radius: 20
            color: tile.onAccent ? "#3DFFFFFF" : ViewEnv.tokens.accent
            SvgIcon {
                anchors.centerIn: parent
                width: 18
                height: 18
                size: 18
                strokeWidth: 2
                color: "white"
                filled: !tile.note.playing
                path: tile.note.playing ? "M7 5v14M17 5v14" : "M7 4.5 19 12 7 19.5Z"
            }
            ControlArea {
                accessibleName: ViewEnv.tr("Воспроизвести", ViewEnv.localeRev)
                anchors.fill: parent
                cursorShape: tile.note.playable ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: tile.note.toggle()
            }
        }
        BubbleWaveform {
            objectName: "voiceWave"
            anchors.verticalCenter: parent.verticalCenter
            width: tile.waveWidth
            height: 26
            wave: tile.note.samples
            progress: tile.note.progress
            playedColor: tile.onAccent ? "white" : ViewEnv.tokens.accent
            restColor: tile.onAccent ? "#59FFFFFF" : ViewEnv.tokens.faint
            MouseArea {
                anchors.fill: parent
                onPressed: mouse => tile.note.seek(mouse.x, width)
                onPositionChanged: mouse => { if (pressed) tile.note.seek(mouse.x, width) }
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            Text {
                textFormat: Text.PlainText
                objectName: "voiceDur"
                text: tile.note.dur
                color: tile.metaColor
                font: Style.ts(12, 600)
            }
            Text {
                textFormat: Text.PlainText
                text: tile.note.failed ? "⚠ " + tile.note.timeLabel : tile.note.timeLabel
                color: tile.note.failed ? "#FF6B6B" : tile.metaColor
                font: Style.ts(11)
            }
        }
    }
    Item {
        width: parent.width
        height: transcribe.visible ? 22 : 0
        Rectangle {
            id: transcribe
            objectName: "voiceTranscribe"
            readonly property bool bright: tile.note.transcriptState === 1 || tile.note.transcriptShown
                                           || tile.note.transcriptState === 3
            readonly property color content: tile.onAccent ? (bright ? "white" : "#99FFFFFF")
                                                           : (bright ? ViewEnv.tokens.accentText : ViewEnv.tokens.faint)
            visible: tile.note.transcriptButton
            anchors.right: parent.right
            width: 30
            height: 22
            radius: 7
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(content.r, content.g, content.b, 0.5)
            Text {
                textFormat: Text.PlainText
                visible: tile.note.transcriptState !== 1
                anchors.centerIn: parent
                text: "A" + (tile.note.transcriptShown ? "˄" : "˅")
                color: transcribe.content
                font: Style.ts(11, 700)
            }
            ArcSpinner {
                visible: tile.note.transcriptState === 1
                anchors.centerIn: parent
                size: 13
            }
            ControlArea {
                accessibleName: ViewEnv.tr("Расшифровать", ViewEnv.localeRev)
                anchors.fill: parent
                onClicked: tile.note.toggleTranscript()
            }
        }
    }
    Column {
        objectName: "transcriptBlock"
        visible: tile.note.transcriptShown
        width: Math.min(320, Math.max(tile.waveWidth + 100, 160))
        spacing: 4
        Rectangle {
            width: parent.width
            height: 1
            color: tile.onAccent ? "#33FFFFFF" : ViewEnv.tokens.border
        }
        Text {
            objectName: "transcriptText"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            lineHeight: 1.4
            font: Style.ts(13 * ViewEnv.tokens.fontScale)
            color: tile.note.transcriptState === 3 ? "#FF6B6B" : (tile.onAccent ? "white" : ViewEnv.tokens.text)
            text: tile.note.transcriptState === 3
                  ? ViewEnv.tr("Не удалось распознать. Нажмите, чтобы повторить.", ViewEnv.localeRev)
                  : tile.note.transcript + (tile.note.transcriptState === 1 && tile.note.transcript !== "" ? " ▍" : "")
            ControlArea {
                anchors.fill: parent
                enabled: tile.note.transcriptState === 3
                onClicked: tile.note.toggleTranscript()
            }
        }
        TranscribeDots {
            visible: tile.note.transcriptState === 1 && tile.note.transcript === ""
        }
    }
}
