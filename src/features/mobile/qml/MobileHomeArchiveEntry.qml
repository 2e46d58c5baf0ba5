import QtQuick
import Zelmor.Widgets

// The archive's entry above the chats: its icon, "Архив" and how many chats it holds.
TapFill {
    id: root
    property int count: 0
    implicitWidth: 360
    height: visible ? 62 : 0
    pressedColor: MobileTokens.mHover(ViewEnv.tokens)
    padding: 0

    Rectangle {
        x: 14
        y: 6
        width: 50
        height: 50
        radius: 25
        color: ViewEnv.tokens.hover
        SvgIcon {
            anchors.centerIn: parent
            width: 22
            height: 22
            size: 22
            path: "M21 8v13H3V8M1 3h22v5H1zM10 12h4"
            color: ViewEnv.tokens.dim
            strokeWidth: 1.8
        }
    }
    Text {
        x: 76
        y: 21
        text: ViewEnv.tr("Архив", ViewEnv.localeRev)
        textFormat: Text.PlainText
        color: ViewEnv.tokens.text
        font: Style.mts(16, 600)
    }
    Text {
        x: root.width - width - 14
        y: 23
        text: String(root.count)
        textFormat: Text.PlainText
        color: ViewEnv.tokens.dim
        font: Style.mts(13)
    }
}
