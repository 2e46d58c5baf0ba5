import QtQuick
import Zelmor.Widgets

// The connections page's switch: green when on; a tap asks for the opposite value.
Rectangle {
    id: root
    property bool checked: false
    property string accessibleName: ""
    signal changed(bool value)
    width: 42
    height: 24
    radius: 12
    color: checked ? "#1DB954" : ViewEnv.tokens.border
    Behavior on color { ColorAnimation { duration: 160 } }
    Rectangle {
        width: 18
        height: 18
        radius: 9
        y: 3
        x: root.checked ? root.width - width - 3 : 3
        color: "white"
        Behavior on x { NumberAnimation { duration: 160 } }
    }
    ControlArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        accessibleName: root.accessibleName
        accessibleRole: Accessible.CheckBox
        checked: root.checked
        onClicked: root.changed(!root.checked)
    }
}
