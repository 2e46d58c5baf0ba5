import QtQuick
import Zelmor.Widgets

// A source tile of the attachment sheet: an icon plate and the label.
PressScale {
    id: root
    property string label
    property string icon

    height: 76
    pressedScale: 0.97

    Rectangle {
        width: root.width
        height: root.height
        radius: 16
        border.width: 1
        border.color: ViewEnv.tokens.border
        color: ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(28 / 255, 21 / 255, 50 / 255, 0.06)
        Rectangle {
            id: plate
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            radius: 12
            color: Effects.glassPlateColor(ViewEnv.dark, Effects.glassFillAlpha())
            SvgIcon {
                anchors.centerIn: parent
                width: 20
                height: 20
                size: 20
                strokeWidth: 1.7
                color: ViewEnv.tokens.text
                path: root.icon
            }
        }
        Text {
            textFormat: Text.PlainText
            anchors.left: plate.right
            anchors.leftMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            elide: Text.ElideRight
            maximumLineCount: 1
            color: ViewEnv.tokens.text
            font: Style.ts(14, 500)
        }
    }
}
