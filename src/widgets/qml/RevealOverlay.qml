import QtQuick
import Zelmor.Widgets

// Opening and closing of an overlay panel (kind dialog: fade and scale). The child stays while it closes and
// is dropped when closed, unless kept mounted; a closing panel takes no clicks.
Item {
    id: root
    property bool open: false
    property bool keepMounted: false
    property bool reduceMotion: ViewEnv.reduceMotion
    property Component child
    property real progress: open ? 1 : 0
    readonly property bool shown: open || progress > 0

    anchors.fill: parent
    visible: shown
    enabled: open

    Behavior on progress {
        enabled: !root.reduceMotion
        NumberAnimation {
            duration: root.open ? 190 : 150
            easing.type: root.open ? Easing.OutCubic : Easing.InCubic
        }
    }
    Loader {
        anchors.fill: parent
        active: root.shown || root.keepMounted
        sourceComponent: root.child
        opacity: root.progress
        scale: 0.96 + 0.04 * root.progress
    }
}
