import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Viewer

// Mute and volume, play, full screen, picture-in-picture, speed, the times and the seek bar of a video page.
Rectangle {
    id: box
    required property Item page
    readonly property var player: page.player
    readonly property var viewer: page.viewer
    height: 6 + 34 + 3 + 24 + 9
    radius: 12
    color: Qt.rgba(0.04, 0.04, 0.05, 0.94)

    Row {
        x: 12; y: 6; height: 34
        spacing: 2
        ViewerCtlButton {
            objectName: "muteButton"
            icon: box.viewer.muted || box.viewer.volume === 0 ? "M4 9h4l5-4v14l-5-4H4zM17 9l4 6M21 9l-4 6" : "M4 9h4l5-4v14l-5-4H4zM16 8a5 5 0 010 8"
            label: box.viewer.muted ? "Включить звук" : "Без звука"
            onTapped: { box.viewer.muted = !box.viewer.muted; box.player.setVolume(ViewerFormat.playerVolume(box.viewer.volume, box.viewer.muted)) }
        }
        ViewerSlider {
            objectName: "volumeSlider"
            width: 68; anchors.verticalCenter: parent.verticalCenter
            value: box.viewer.muted ? 0 : box.viewer.volume
            onMoved: v => { box.viewer.volume = v; if (v > 0) box.viewer.muted = false; box.player.setVolume(ViewerFormat.playerVolume(box.viewer.volume, box.viewer.muted)) }
        }
    }
    ViewerHoverBox {
        objectName: "playButton"
        x: (box.width - 34) / 2; y: 6
        width: 34; height: 34; radius: 17
        hoverFill: Qt.rgba(1, 1, 1, 0.12)
        onTapped: { box.player.toggle(); box.page.controller.pokeChrome() }
        Text { textFormat: Text.PlainText; text: box.player.playing ? "❚❚" : "▶"; color: "white"; font.pixelSize: 15 }
    }
    Row {
        anchors.right: parent.right; anchors.rightMargin: 12
        y: 6; height: 34
        ViewerCtlButton {
            icon: box.page.controller.fullScreen ? "M9 4v5H4M15 4v5h5M9 20v-5H4M15 20v-5h5" : "M4 9V4h5M20 9V4h-5M4 15v5h5M20 15v5h-5"
            label: box.page.controller.fullScreen ? "Выйти из полноэкранного режима" : "Во весь экран"
            onTapped: { box.page.controller.setFullScreen(!box.page.controller.fullScreen); box.page.controller.pokeChrome() }
        }
        ViewerCtlButton { objectName: "pipButton"; icon: "M3 5h18v14H3zM12 12h7v5h-7z"; label: "Картинка в картинке"; onTapped: box.page.toPip() }
        ViewerCtlButton { objectName: "speedButton"; icon: "M12 8a4 4 0 100 8 4 4 0 000-8zM12 2v3M12 19v3M2 12h3M19 12h3"; label: "Скорость"; badge: "HD"; onTapped: box.page.speedOpen = !box.page.speedOpen }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "elapsed"
        x: 12; y: 6 + 34 + 3 + 4; width: 44
        text: ViewerFormat.fmtTime(box.player.positionMs)
        color: Qt.rgba(1, 1, 1, 0.9); font.pixelSize: 12
    }
    ViewerSlider {
        objectName: "seekBar"
        x: 12 + 44; y: 6 + 34 + 3
        width: box.width - 24 - 44 - 52
        seek: true
        value: box.player.durationMs > 0 ? box.player.positionMs / box.player.durationMs : 0
        buffered: box.player.durationMs > 0 ? box.player.bufferMs / box.player.durationMs : 0
        onMoved: v => { box.player.seek(ViewerFormat.seekTarget(box.player.durationMs, v)); box.page.controller.pokeChrome() }
    }
    Text {
        textFormat: Text.PlainText
        objectName: "remaining"
        x: box.width - 12 - 52; y: 6 + 34 + 3 + 4; width: 52
        horizontalAlignment: Text.AlignRight
        text: "-" + ViewerFormat.fmtTime(Math.max(0, box.player.durationMs - box.player.positionMs))
        color: Qt.rgba(1, 1, 1, 0.9); font.pixelSize: 12
    }
    ViewerSpeedMenu {
        visible: box.page.speedOpen
        anchors.right: parent.right
        y: -height - 8
        presets: ViewerFormat.ratePresets(false)
        rate: box.viewer.rate
        tolerance: 0.05
        onPicked: r => { box.viewer.rate = ViewerFormat.roundRate(r); box.player.setRate(box.viewer.rate); box.page.speedOpen = false }
        onSlid: r => { box.viewer.rate = ViewerFormat.roundRate(r); box.player.setRate(box.viewer.rate) }
    }
}
