import QtQuick
import Zelmor.Widgets

// A 38 px menu entry: line icon and label, filled while hovered.
HoverButton {
    id: root
    property string icon: ""
    property string label: ""
    readonly property var t: ViewEnv.tokens
    height: visible ? 38 : 0
    radius: 10
    padding: 10
    hoverColor: root.t.hover
    Row {
        spacing: 10
        anchors.verticalCenter: parent.verticalCenter
        SvgIcon {
            anchors.verticalCenter: parent.verticalCenter
            path: root.icon
            size: 16
            color: root.t.dim
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: root.t.text
            font: Style.ts(13.5, 500)
        }
    }
}
