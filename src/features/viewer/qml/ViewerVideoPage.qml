import QtQuick
import Zelmor.State
import Zelmor.Features.Viewer

// A video page: its own player, the poster until the first frame, a spinner while buffering, the play badge
// while paused, and the controls. It takes the waiting resume once and shares rate and volume with the state.
Item {
    id: page
    property var item: ({})
    property ViewerState viewer
    property ViewerController controller
    property bool chromeVisible: true
    property real bottomInset: 12
    property alias player: player
    property bool speedOpen: false

    VideoPlayer {
        id: player
        viewer: page.viewer
        onActivity: page.controller.pokeChrome()
        onPlayingChanged: page.controller.videoPlaying = playing
    }
    Component.onCompleted: {
        controller.videoRegistered = true
        const resume = viewer.takeResumeMap()
        player.start(item.url || "", item.path || "", resume.has ? resume.playing : true, resume.has ? resume.pos : -1,
                     viewer.rate, ViewerFormat.playerVolume(viewer.volume, viewer.muted))
    }
    Component.onDestruction: controller.videoRegistered = false
    Connections {
        target: page.controller
        function onToggleVideo() { player.toggle() }
    }
    Connections {
        target: page.Window.window
        function onVisibilityChanged(v) { player.windowVisibility(v) }
    }

    Image {
        anchors.fill: parent
        visible: !player.started || player.positionMs === 0
        source: page.item.posterSource || ""
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }
    MpvVideo {
        objectName: "viewerVideo"
        anchors.fill: parent
        visible: player.started
        output: player.output
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton) {
                const p = mapToItem(null, mouse.x, mouse.y)
                page.controller.openMenu(p.x, p.y, true, page.Window.width, page.Window.height)
            } else if (page.speedOpen) {
                page.speedOpen = false
            } else {
                if (ViewerFormat.inVideoRect(mouse.x, mouse.y, width, height, page.item.mediaWidth, page.item.mediaHeight,
                                             player.videoWidth, player.videoHeight))
                    player.toggle()
                page.controller.pokeChrome()
            }
        }
        onDoubleClicked: { page.controller.setFullScreen(!page.controller.fullScreen); page.controller.pokeChrome() }
    }
    Text {
        visible: player.buffering
        anchors.centerIn: parent
        text: "…"; color: "#EEE"; font.pixelSize: 44
    }
    Rectangle {
        visible: !player.playing && !player.buffering
        anchors.centerIn: parent
        width: 72; height: 72; radius: 36
        color: Qt.rgba(0, 0, 0, 0.4)
        Text { anchors.centerIn: parent; anchors.horizontalCenterOffset: 3; text: "▶"; color: "white"; font.pixelSize: 30 }
    }
    ViewerVideoControls {
        objectName: "viewerControls"
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height - height - page.bottomInset - 12
        width: ViewerFormat.controlsWidth(page.width)
        page: page
        opacity: page.chromeVisible || !player.playing ? 1 : 0
        enabled: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
    }
    Connections {
        target: page.controller
        function onCopyFrameRequested() { page.copyFrame() }
    }
    function copyFrame() { controller.copyFrame(player.copyFrame()) }
    function toPip() {
        const pos = player.positionMs
        const playing = player.playing
        player.pause()
        viewer.openCurrentInPip(pos, playing)
    }
}
