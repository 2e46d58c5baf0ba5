import QtQuick
import Zelmor.Widgets

// A small text button of the article header.
Rectangle {
    id: root
    property string label: ""
    signal tapped()
    implicitWidth: text.implicitWidth + 28
    implicitHeight: text.implicitHeight + 16
    radius: 10
    color: hover.hovered ? "#20FFFFFF" : "#10FFFFFF"
    border.color: "#1AFFFFFF"
    Behavior on color { ColorAnimation { duration: 150 } }
    Text {
        id: text
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        color: "white"
        font: Style.mts(13, 600)
    }
    HoverHandler { id: hover }
    ControlArea { anchors.fill: parent; onClicked: root.tapped() }
}
