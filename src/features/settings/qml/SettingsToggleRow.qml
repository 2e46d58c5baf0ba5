import QtQuick
import Zelmor.Widgets

// A label and a switch; a tap anywhere asks for the opposite value. The row keeps no value of its own.
Item {
    id: root
    property string label: ""
    property bool value: false
    signal changed(bool value)
    width: parent ? parent.width : 0
    implicitHeight: Math.max(text.implicitHeight, 24) + 28
    Text {
        id: text
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - toggle.width - 12
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 15
        color: ViewEnv.tokens.text
    }
    SettingsSwitch {
        id: toggle
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        value: root.value
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: ViewEnv.tokens.border
    }
    ControlArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        accessibleName: root.label
        accessibleRole: Accessible.CheckBox
        checked: root.value
        onClicked: root.changed(!root.value)
    }
}
