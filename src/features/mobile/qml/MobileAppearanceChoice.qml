import QtQuick
import Zelmor.Widgets

// One card of a row of choices: its picture over its label; the current one in the soft accent.
TapFill {
    id: root
    default property alias picture: holder.data
    property string label: ""
    property bool selected: false

    objectName: "appearanceChoice"
    height: 88
    padding: 0
    radius: 14
    pressedColor: MobileTokens.mHover(ViewEnv.tokens)

    Rectangle {
        width: root.width
        height: root.height
        radius: 14
        color: root.selected ? MobileTokens.mAccentSoft(ViewEnv.tokens) : MobileTokens.mCardBg(ViewEnv.tokens)
        border.width: 1
        border.color: root.selected ? ViewEnv.tokens.accent : ViewEnv.tokens.border
        Item {
            id: holder
            anchors.horizontalCenter: parent.horizontalCenter
            y: 14
            width: childrenRect.width
            height: childrenRect.height
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height - height - 12
            text: root.label
            textFormat: Text.PlainText
            font: Style.mts(12.5, 600)
            color: root.selected ? ViewEnv.tokens.accentText : ViewEnv.tokens.dim
        }
    }
}
