import QtQuick
import Zelmor.Widgets
import Zelmor.State
import Zelmor.Features.Viewer

// A video that has only bytes in memory keeps playing in a small frame of the main window: drag it to a corner,
// tap it back into the viewer; it closes when the video ends.
Item {
    id: host
    required property AppState app
    readonly property ViewerState viewer: app.viewer
    readonly property real frameHeight: ViewerFormat.pipFrameHeight(viewer.pipWidth, viewer.pipHeight)
    property int corner: 3
    property bool dragging: false
    readonly property point cornerPoint: ViewerFormat.pipFrameCorner(corner, width, height, frameHeight)
    visible: viewer.pipOpen

    VideoPlayer {
        id: player
        viewer: host.viewer
        onCompletedChanged: if (completed) host.viewer.closeVideoPip()
    }
    Component.onCompleted: start()
    Connections { target: host.viewer; function onPipChanged() { host.start() } }
    function start() {
        if (!viewer.pipOpen) { player.stop(); return }
        const r = viewer.pipResume()
        player.start(viewer.pipUrl, viewer.pipPath, r.playing, r.pos, viewer.rate, ViewerFormat.playerVolume(viewer.volume, viewer.muted))
    }

    Rectangle {
        id: frame
        objectName: "videoPipFrame"
        width: 300; height: host.frameHeight; radius: 12
        color: "#0C0C10"; clip: true
        x: host.dragging ? x : host.cornerPoint.x
        y: host.dragging ? y : host.cornerPoint.y
        Behavior on x { enabled: !host.dragging; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        Behavior on y { enabled: !host.dragging; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        MpvVideo { anchors.fill: parent; visible: player.started && !host.viewer.hideInlineVideo; output: player.output }
        Rectangle {
            anchors.bottom: parent.bottom; height: 3; color: "white"
            width: player.durationMs >= 1 ? parent.width * Math.min(1, player.positionMs / player.durationMs) : 0
        }
        HoverHandler { id: hover }
        ControlArea {
            accessibleName: ViewEnv.tr("Развернуть", ViewEnv.localeRev)
            anchors.fill: parent
            drag.target: frame
            drag.minimumX: 14; drag.maximumX: Math.max(14, host.width - 14 - 300)
            drag.minimumY: 14; drag.maximumY: Math.max(14, host.height - 14 - host.frameHeight)
            onPressed: host.dragging = true
            onReleased: { host.dragging = false; host.corner = ViewerFormat.nearestPipCorner(frame.x, frame.y, host.width, host.height, host.frameHeight) }
            onClicked: if (!drag.active) host.viewer.expandPip(player.positionMs, player.playing)
        }
        Rectangle {
            anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.35)
            opacity: hover.hovered ? 1 : 0; visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 140 } }
            PipButton { anchors.centerIn: parent; size: 42; glyph: player.playing ? "❚❚" : "▶"; label: player.playing ? "Пауза" : "Воспроизвести"; onTapped: player.toggle() }
            PipButton { x: 6; y: 6; size: 28; glyph: "⤢"; label: "Развернуть"; onTapped: host.viewer.expandPip(player.positionMs, player.playing) }
            PipButton { x: parent.width - 34; y: 6; size: 28; glyph: "✕"; label: "Закрыть"; onTapped: host.viewer.closeVideoPip() }
        }
    }
}
