import QtQuick
import Zelmor.Widgets

// The spinners of the sign-in screens: an open arc turning once every 900 ms (22 px white on buttons, 16 px dim
// in the news panel, 32 px for the card's loading step).
SpinArc {
    id: root
    property int size: 22
    width: size
    height: size
    color: "white"
    NumberAnimation on progress {
        from: 0
        to: 1
        duration: 900
        loops: Animation.Infinite
        // Still while the window is minimised or hidden.
        running: root.visible && root.Window.visibility !== Window.Minimized && root.Window.visibility !== Window.Hidden
    }
}
