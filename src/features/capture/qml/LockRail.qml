import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Capture

// The capsule above the record button that fills while the finger slides up towards the lock.
Rectangle {
    id: rail
    property real progress: 0
    readonly property real p: Math.max(0, Math.min(1, progress))

    width: 40
    height: 84
    radius: 20
    color: p > 0.97 ? ViewEnv.tokens.accent : ViewEnv.tokens.panelStrong
    Behavior on color { ColorAnimation { duration: 120 } }

    SvgIcon {
        objectName: "lockIcon"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: 16
        height: 16
        size: 16
        strokeWidth: 1.8
        color: rail.p > 0.97 ? "white" : ViewEnv.tokens.text
        scale: rail.p > 0.78 ? 1.12 : 1
        Behavior on scale { NumberAnimation { duration: 160; easing.type: Easing.OutBack } }
        path: rail.p > 0.78 ? "M6 11h12v10H6zM8 11V7a4 4 0 0 1 8 0v4" : "M6 11h12v10H6zM8 11V7a4 4 0 0 1 7.7-1.5"
    }
    Rectangle {
        id: track
        anchors.horizontalCenter: parent.horizontalCenter
        y: 30
        width: 6
        height: 34
        radius: 3
        color: ViewEnv.tokens.cardBg
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.height * rail.p
            radius: 3
            color: ViewEnv.tokens.accent
            Behavior on height { NumberAnimation { duration: 120 } }
        }
        Rectangle {
            objectName: "lockKnob"
            width: 14
            height: 14
            radius: 7
            anchors.horizontalCenter: parent.horizontalCenter
            // RecorderRules.lockKnob: 1 at the bottom, -1 at the top.
            y: (track.height - height) * (RecorderRules.lockKnob(rail.p) + 1) / 2
            color: ViewEnv.tokens.text
        }
    }
    SvgIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        width: 14
        height: 14
        size: 14
        strokeWidth: 1.8
        opacity: 1 - rail.p
        color: ViewEnv.tokens.dim
        path: "M18 15l-6-6-6 6"
    }
}
