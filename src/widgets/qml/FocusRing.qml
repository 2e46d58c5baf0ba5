import QtQuick
import Zelmor.Widgets

// The keyboard focus ring: a 2 px line in the theme's accent just outside the control that holds the keys, shown
// only while the focus moves by keyboard (a click shows none). It sits inside the control and takes no input.
Rectangle {
    property Item control: parent
    property real controlRadius: 0
    anchors.fill: parent
    anchors.margins: -3
    radius: controlRadius > 0 ? controlRadius + 3 : 4
    color: "transparent"
    border.width: 2
    border.color: ViewEnv.tokens.accent
    visible: control !== null && control.activeFocus && Access.keyboardFocus
    z: 100
}
