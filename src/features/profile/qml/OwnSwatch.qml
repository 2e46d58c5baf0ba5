import QtQuick
import Zelmor.Widgets

// One gradient swatch of the profile editor: a circle (avatar) or a rounded rectangle (banner), ringed in the
// accent colour while chosen.
Item {
    id: root
    property string css: ""
    property bool round: true
    property bool chosen: false
    property string accessibleName: ""
    signal tapped()
    width: round ? 36 : 56
    height: 36
    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: root.round ? width / 2 : 11
        color: "transparent"
        border.width: root.chosen ? 2 : 0
        border.color: ViewEnv.tokens.accent
    }
    GradientFill {
        anchors.fill: parent
        css: root.css
        radius: root.round ? width / 2 : 8
    }
    ControlArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        accessibleName: root.accessibleName
        accessibleRole: Accessible.RadioButton
        checked: root.chosen
        onClicked: root.tapped()
    }
}
