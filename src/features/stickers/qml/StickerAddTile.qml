import QtQuick
import Zelmor.Widgets

// The 72 by 72 "Добавить" tile of a pack grid.
HoverButton {
    objectName: "addStickerTile"
    width: 72
    height: 72
    radius: 13
    Rectangle {
        width: 72
        height: 72
        radius: 13
        color: ViewEnv.tokens.accentSoft
        border.color: ViewEnv.tokens.accentBord
        Column {
            anchors.centerIn: parent
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "+"
                color: ViewEnv.tokens.accentText
                font: Style.ts(20, 600)
            }
            Text {
                text: ViewEnv.tr("Добавить", ViewEnv.localeRev)
                color: ViewEnv.tokens.accentText
                font: Style.ts(9.5, 600)
            }
        }
    }
}
