import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Viewer

// The picture-in-picture window's only view: the video from its start position, play and pause, seeking,
// volume, the rate chip, expand (double click or the corner button) and close.
Item {
    id: root
    required property PipSession session
    property real aspect: 16 / 9

    VideoPlayer {
        id: player
        viewer: root.session.viewer
    }
    Component.onCompleted: player.start(session.src.startsWith("/") ? "" : session.src, session.src.startsWith("/") ? session.src : "",
                                        session.startPlaying, session.startMs, session.rate, session.playerVolume())
    Connections {
        target: root.session
        function onSettingsChanged() { player.setRate(root.session.rate); player.setVolume(root.session.playerVolume()) }
        function onShutdown() { player.stop() }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: 6
        radius: 12
        color: "#0C0C10"
        border.color: "#26262E"
        clip: true
        MpvVideo { objectName: "pipVideo"; anchors.fill: parent; visible: player.started; output: player.output }
        Rectangle {
            visible: !hover.hovered
            anchors.bottom: parent.bottom; height: 3; color: "white"
            width: player.durationMs >= 1 ? parent.width * Math.min(1, player.positionMs / player.durationMs) : 0
        }
        HoverHandler { id: hover }
        ControlArea {
            accessibleName: ViewEnv.tr("Воспроизвести", ViewEnv.localeRev)
            anchors.fill: parent
            onClicked: clickTimer.restart()
            onDoubleClicked: { clickTimer.stop(); root.leave("expand") }
            onPressed: root.Window.window.startSystemMove()
            Timer { id: clickTimer; interval: 250; onTriggered: player.toggle() }
        }
        Item {
            anchors.fill: parent
            opacity: hover.hovered ? 1 : 0; visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 140 } }
            Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.35) }
            PipButton { objectName: "pipToggle"; anchors.centerIn: parent; size: 46; glyph: player.playing ? "❚❚" : player.completed ? "↻" : "▶"; onTapped: player.toggle() }
            PipButton { objectName: "pipExpand"; x: 6; y: 6; size: 30; glyph: "⤢"; onTapped: root.leave("expand") }
            PipButton { objectName: "pipClose"; x: parent.width - 36; y: 6; size: 30; glyph: "✕"; onTapped: root.leave("closed") }
            PipButton { x: 8; y: parent.height - 22 - 26; size: 26; glyph: root.session.muted || root.session.volume === 0 ? "🔇" : "🔊"; onTapped: root.session.toggleMuted() }
            ViewerSlider { x: 38; y: parent.height - 22 - 24; width: 56; value: root.session.muted ? 0 : root.session.volume; onMoved: v => root.session.volume = v }
            Rectangle {
                objectName: "pipRate"
                x: parent.width - width - 8; y: parent.height - 22 - height
                width: rateText.implicitWidth + 12; height: 20; radius: 10; color: Qt.rgba(0, 0, 0, 0.45)
                Text { textFormat: Text.PlainText; id: rateText; anchors.centerIn: parent; text: root.session.rateLabel; color: "white"; font.pixelSize: 11; font.bold: true }
                ControlArea {  anchors.fill: parent; onClicked: root.session.cycleRate() }
            }
            ViewerSlider {
                seek: true
                x: 8; width: parent.width - 16; y: parent.height - 7 - 14; height: 14
                value: player.durationMs > 0 ? player.positionMs / player.durationMs : 0
                onMoved: v => player.seek(ViewerFormat.seekTarget(player.durationMs, v))
            }
        }
    }
    function leave(method) { const pos = player.positionMs; const playing = player.playing; player.pause(); session.leave(method, pos, playing) }
}
