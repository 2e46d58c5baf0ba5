import QtQuick
import Zelmor.Widgets

// A one-line tip over the whole window, its bottom centre 6 px above the point it names; it takes no input.
Item {
    id: root
    property string text: ""
    property real anchorX: 0
    property real anchorY: 0
    enabled: false

    Rectangle {
        objectName: "hoverTip"
        x: Math.round(root.anchorX - width / 2)
        y: Math.round(root.anchorY - 6 - height)
        width: label.implicitWidth + 20
        height: label.implicitHeight + 12
        radius: 8
        color: ViewEnv.tokens.panelStrong
        border.width: 1
        border.color: ViewEnv.tokens.border
        Text {
            id: label
            objectName: "hoverTipText"
            anchors.centerIn: parent
            text: root.text
            textFormat: Text.PlainText
            font: Style.ts(12)
            color: ViewEnv.tokens.text
        }
    }
}
