import QtQuick
import Zelmor.Widgets

// One of a row of equal choice tiles (theme, glass level); the selected one in the accent colours.
Rectangle {
    id: root
    property string label: ""
    property bool selected: false
    signal tapped()
    height: 40
    radius: 12
    color: selected ? ViewEnv.tokens.accentSoft : ViewEnv.tokens.cardBg
    border.width: 1
    border.color: selected ? ViewEnv.tokens.accent : ViewEnv.tokens.border
    Text {
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: root.selected ? ViewEnv.tokens.accentText : ViewEnv.tokens.dim
    }
    // One choice of its row: arrows go along the row.
    ControlArea {
        id: choice
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        accessibleRole: Accessible.RadioButton
        accessibleName: root.label
        checked: root.selected
        onClicked: root.tapped()
        Keys.onLeftPressed: Access.stepFocus(choice, false, root.parent)
        Keys.onRightPressed: Access.stepFocus(choice, true, root.parent)
    }
}
