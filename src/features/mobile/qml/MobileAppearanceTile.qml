import QtQuick
import Zelmor.Widgets

// A wallpaper tile: its gradient (1.25 times as wide as high) and its label; the current one in the accent.
Item {
    id: root
    property string tileId: ""
    property string label: ""
    property string gradient: ""
    property bool selected: false
    signal tapped()

    // Whole pixels, so the next row of tiles starts on a whole row under both renderers.
    height: Math.ceil(swatch.height + 6 + caption.height)
    GradientFill {
        id: swatch
        objectName: "tileGradient"
        width: root.width
        height: Math.round(root.width / 1.25)
        css: root.gradient
        radius: 12
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.width: root.selected ? 2 : 0
            border.color: ViewEnv.tokens.accent
        }
        SvgIcon {
            anchors.centerIn: parent
            visible: root.tileId === "custom"
            path: "M12 20h9M16.5 3.5a2.12 2.12 0 0 1 3 3L7 19l-4 1 1-4Z"
            size: 20
            strokeWidth: 2
            color: "white"
        }
    }
    Text {
        id: caption
        anchors.horizontalCenter: parent.horizontalCenter
        y: swatch.height + 6
        text: root.label
        textFormat: Text.PlainText
        font: Style.mts(11, root.selected ? 700 : 500)
        color: root.selected ? ViewEnv.tokens.accentText : ViewEnv.tokens.dim
    }
    ControlArea {
        anchors.fill: parent
        accessibleRole: Accessible.RadioButton
        checked: root.selected
        onClicked: root.tapped()
    }
}
