import QtQuick
import Zelmor.Widgets
import Zelmor.State
import Zelmor.Features.Viewer

// The round video note floating over the conversation while its bubble is out of view: it snaps to a corner
// kept by the player, jumps back to the message on a tap and stops from its cross.
Item {
    id: host
    required property AppState app
    property real topInset: 0
    property real bottomInset: 0
    readonly property var service: app.playback.service
    readonly property bool shown: service.pipVisible && !app.viewer.hideInlineVideo && service.videoController !== null
    readonly property point corner: ViewerFormat.circleCorner(service.pipCorner, width, height, topInset, bottomInset)
    property bool dragging: false

    Item {
        id: circle
        objectName: "pipCircle"
        visible: host.shown
        width: 110; height: 110
        x: host.dragging ? x : host.corner.x
        y: host.dragging ? y : host.corner.y
        // Only a shown circle glides: hidden, a window resize would animate it (and draw frames) for nothing.
        Behavior on x { enabled: !host.dragging && host.shown; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        Behavior on y { enabled: !host.dragging && host.shown; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        Rectangle {
            anchors.fill: parent; radius: 55; clip: true; color: "black"
            MpvVideo { anchors.fill: parent; output: host.service.videoController }
        }
        Rectangle {
            visible: !host.service.playing
            anchors.centerIn: parent; width: 38; height: 38; radius: 19; color: Qt.rgba(0, 0, 0, 0.3)
            Text { anchors.centerIn: parent; anchors.horizontalCenterOffset: 2; text: "▶"; color: "white"; font.pixelSize: 15 }
        }
        ControlArea {
            accessibleName: ViewEnv.tr("Развернуть", ViewEnv.localeRev)
            anchors.fill: parent
            drag.target: circle
            drag.minimumX: 14; drag.maximumX: Math.max(14, host.width - 14 - 110)
            drag.minimumY: host.topInset; drag.maximumY: Math.max(host.topInset, host.height - host.bottomInset - 110)
            onPressed: host.dragging = true
            onReleased: {
                host.dragging = false
                host.service.setPipCorner(ViewerFormat.nearestCircleCorner(circle.x, circle.y, host.width, host.height, host.topInset, host.bottomInset))
            }
            onClicked: if (!drag.active) host.app.playback.jumpToPlaybackMessage()
        }
        Rectangle {
            x: 110 - 26 + 7; y: -7
            width: 26; height: 26; radius: 13
            color: ViewEnv.tokens.panelStrong; border.color: ViewEnv.tokens.borderHi
            Text { anchors.centerIn: parent; text: "✕"; font.pixelSize: 11; color: ViewEnv.tokens.dim }
            ControlArea { accessibleName: ViewEnv.tr("Остановить", ViewEnv.localeRev); anchors.fill: parent; anchors.margins: -7; onClicked: host.service.stop() }
        }
    }
}
