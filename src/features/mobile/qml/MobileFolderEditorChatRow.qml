import QtQuick
import Zelmor.Widgets

// A chat row of the folder editor: with a remove button in the main view's cards, with a tick in the picker.
Item {
    id: row
    required property string chatId
    required property string name
    required property string gradient
    required property string initials
    required property string photo
    required property bool saved
    required property bool ticked
    required property int index
    property bool picking: false
    signal removed(string chatId)
    signal toggled(string chatId)

    objectName: (picking ? "folderPick_" : "folderChat_") + chatId
    height: picking ? 62 : 58

    Rectangle {
        width: parent.width
        height: 1
        visible: row.index > 0
        color: ViewEnv.tokens.border
    }
    TapFill {
        anchors.fill: parent
        enabled: row.picking
        padding: 0
        pressedColor: MobileTokens.mHover(ViewEnv.tokens)
        onTapped: row.toggled(row.chatId)
    }
    GradAvatar {
        id: avatar
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        diameter: row.picking ? 44 : 42
        initialsSize: row.picking ? 15 : 14
        gradient: row.gradient
        initials: row.initials
        photo: row.photo
        glyph: row.saved ? "M19 21l-7-5-7 5V5a2 2 0 0 1 2-2h10a2 2 0 0 1 2 2v14Z" : ""
    }
    Text {
        x: avatar.x + avatar.width + 12
        width: parent.width - x - 56
        anchors.verticalCenter: parent.verticalCenter
        text: row.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Style.mts(15, 600)
        color: ViewEnv.tokens.text
    }
    Rectangle {
        objectName: "folderPickCheck_" + row.chatId
        visible: row.picking
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        radius: 11
        border.width: 2
        border.color: row.ticked ? ViewEnv.tokens.accent : ViewEnv.tokens.faint
        color: row.ticked ? ViewEnv.tokens.accent : "transparent"
        SvgIcon {
            anchors.centerIn: parent
            visible: row.ticked
            width: 12
            height: 12
            size: 12
            path: "M20 6 9 17l-5-5"
            strokeWidth: 3
            color: "white"
        }
    }
    PressScale {
        objectName: "folderChatRemove_" + row.chatId
        accessibleName: ViewEnv.tr("Убрать", ViewEnv.localeRev)
        visible: !row.picking
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 30
        pressedScale: 0.94
        onTapped: row.removed(row.chatId)
        SvgIcon {
            anchors.centerIn: parent
            width: 16
            height: 16
            size: 16
            path: "M18 6 6 18M6 6l12 12"
            color: "#FF6B7E"
        }
    }
}
