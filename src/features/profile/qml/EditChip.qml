import QtQuick
import Zelmor.Widgets

// A small white label on a translucent dark box, over a picture.
Rectangle {
    id: root
    property string label: ""
    signal tapped()
    width: text.implicitWidth + 20
    height: 26
    radius: 13
    color: Qt.rgba(0, 0, 0, 0.6)
    Text {
        id: text
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        font: Style.ts(12, 600)
        color: "white"
    }
    ControlArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        accessibleName: root.label
        onClicked: root.tapped()
    }
}
