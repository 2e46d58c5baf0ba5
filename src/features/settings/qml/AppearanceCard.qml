import QtQuick
import Zelmor.Widgets

// A choice card of the appearance page (theme, glass level): its picture above its label; the selected one
// in the accent colours.
Rectangle {
    id: root
    default property alias content: picture.data
    property string label: ""
    property real labelSize: 12.5
    property bool selected: false
    property color plainFill: ViewEnv.tokens.cardBg
    property real pictureHeight: 24
    signal tapped()

    implicitHeight: 12 + pictureHeight + 8 + text.implicitHeight + 12
    radius: 14
    color: selected ? ViewEnv.tokens.accentSoft : plainFill
    border.width: 1
    border.color: selected ? ViewEnv.tokens.accent : ViewEnv.tokens.border
    Item {
        id: picture
        x: 10
        y: 12
        width: parent.width - 20
        height: root.pictureHeight
    }
    Text {
        id: text
        x: 6
        y: picture.y + picture.height + 8
        width: parent.width - 12
        horizontalAlignment: Text.AlignHCenter
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Style.ts(root.labelSize, 600)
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
