import QtQuick
import Zelmor.Widgets

// A sample bubble of the appearance preview; the tail corner is the small one.
Item {
    id: root
    property string text: ""
    property real textSize: 14
    property color fill: "transparent"
    property color textColor: "white"
    property bool bordered: false
    property bool outgoing: false
    property real maxWidth: 240

    width: Math.min(maxWidth, label.implicitWidth + 24)
    height: label.height + 16
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: root.fill
        border.width: root.bordered ? 1 : 0
        border.color: ViewEnv.tokens.border
    }
    // The tail corner: a square patch with the small radius over the rounded corner.
    Rectangle {
        x: root.outgoing ? parent.width - width : 0
        y: parent.height - height
        width: 14
        height: 14
        radius: 5
        color: root.fill
        border.width: root.bordered ? 1 : 0
        border.color: ViewEnv.tokens.border
    }
    Text {
        id: label
        objectName: "bubbleText"
        x: 12
        y: 8
        width: Math.min(implicitWidth, root.maxWidth - 24)
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        lineHeight: 1.35
        font: Style.mts(root.textSize)
        color: root.textColor
    }
}
