import QtQuick
import Zelmor.Widgets

// A sample bubble of the appearance mock-up: incoming on the left, outgoing in the accent on the right; the
// bottom corner on the sender's side is the small one.
Item {
    id: root
    property string text: ""
    property bool outgoing: false
    property real maxWidth: 220
    readonly property color fill: outgoing ? ViewEnv.tokens.accent : ViewEnv.tokens.bubbleIn

    x: outgoing && parent ? parent.width - width : 0
    // Whole pixels: at a fraction the two renderers ended the bubble on different rows.
    width: Math.ceil(Math.min(maxWidth, label.implicitWidth + 20))
    height: Math.ceil(label.height + 14)
    Rectangle {
        anchors.fill: parent
        radius: 13
        color: root.fill
    }
    // The small corner: a patch with the small radius over the rounded one.
    Rectangle {
        x: root.outgoing ? parent.width - width : 0
        y: parent.height - height
        width: 13
        height: 13
        radius: 5
        color: root.fill
    }
    Text {
        id: label
        x: 10
        y: 7
        width: Math.min(implicitWidth, root.maxWidth - 20)
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        lineHeight: 1.35
        font: Style.ts(11.5 * ViewEnv.tokens.fontScale)
        color: root.outgoing ? "white" : ViewEnv.tokens.text
    }
}
