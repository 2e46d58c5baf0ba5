import QtQuick
import Zelmor.Widgets

// The buttons of the post suggestion dialogs: the accent one (full width, or compact around its label) and
// the ghost one.
HoverButton {
    id: root
    property string label
    property bool ghost: false
    property bool compact: false
    property color labelColor: "white"

    width: compact || ghost ? text.implicitWidth + 28 : (parent ? parent.width : 0)
    height: text.implicitHeight + (compact || ghost ? 16 : 24)
    radius: 10
    // The fill and the label lie in the whole button, the label in its middle with the room set above.
    padding: 0
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: root.ghost ? ViewEnv.tokens.cardBg : ViewEnv.tokens.accent
        border.color: root.ghost ? ViewEnv.tokens.border : "transparent"
    }
    Text {
        id: text
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        color: root.ghost ? ViewEnv.tokens.dim : root.labelColor
        font: Style.ts(13.5, 600)
    }
}
