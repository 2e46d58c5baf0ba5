import QtQuick
import Zelmor.Widgets

// A turning arc (252 degrees) that tells a call is still connecting: painted once and turned as a whole, with
// no shapes module in the call window.
SpinArc {
    id: root
    width: 24
    height: 24
    color: "white"
    RotationAnimation on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: root.visible
    }
}
