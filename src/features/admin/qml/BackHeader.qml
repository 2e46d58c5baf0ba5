import QtQuick
import Zelmor.Widgets

// The header of every administration page: a back chevron, the title, and a thin line under them.
Item {
    id: root
    property string title: ""
    signal back()

    implicitHeight: 52
    implicitWidth: 320

    HoverButton {
        objectName: "backButton"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        radius: 11
        hoverColor: ViewEnv.tokens.hover
        onTapped: root.back()
        SvgIcon {
            path: "M15 18l-6-6 6-6"
            size: 18
            strokeWidth: 2
            color: ViewEnv.tokens.dim
        }
    }
    Text {
        x: 8 + 36 + 6
        width: root.width - x - 12
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Style.ts(16, 700)
        color: ViewEnv.tokens.text
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: ViewEnv.tokens.border
    }
}
