import QtQuick
import Zelmor.Widgets

// A round 32 px button with one line-icon glyph.
Rectangle {
    id: root
    property int glyph: 0
    signal tapped()
    width: 32
    height: 32
    radius: 16
    color: hover.hovered ? "#1AFFFFFF" : "transparent"
    Behavior on color { ColorAnimation { duration: 150 } }
    Text {
        anchors.centerIn: parent
        text: String.fromCodePoint(root.glyph)
        font.family: "lucide"
        font.pixelSize: 18
        color: "#CCFFFFFF"
    }
    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler { onTapped: root.tapped() }
}
