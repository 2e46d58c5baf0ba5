import QtQuick
import Zelmor.Widgets

// A 32 px square button with one line-icon glyph; lighter while the pointer is over it.
Rectangle {
    id: root
    property string icon: ""
    readonly property bool hovered: area.containsMouse
    signal tapped()

    // A control for screen readers and the keyboard: a button named by what it shows unless given a name, a stop
    // of Tab, Enter and Space press it.
    property string accessibleName: ""
    activeFocusOnTab: visible && enabled
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.focusable: true
    Accessible.onPressAction: root.tapped()
    Keys.onReturnPressed: root.tapped()
    Keys.onEnterPressed: root.tapped()
    Keys.onSpacePressed: root.tapped()

    width: 32
    height: 32
    radius: 8
    color: hovered ? "#1AFFFFFF" : "#00FFFFFF"
    Behavior on color { ColorAnimation { duration: 150 } }
    Text {
        anchors.centerIn: parent
        text: root.icon
        textFormat: Text.PlainText
        font.family: "lucide"
        font.pixelSize: 16
        color: root.hovered ? "#FFFFFF" : "#80FFFFFF"
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    FocusRing { controlRadius: root.radius }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
