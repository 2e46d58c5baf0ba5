import QtQuick
import Zelmor.Widgets

// A chat card of the folder editor's main view: its label, the add row, then one row per chat.
Column {
    id: root
    property string label
    property string addLabel
    property string addName
    property var rows: null
    signal add()
    signal removed(string chatId)

    width: parent ? parent.width : 0
    spacing: 10

    Text {
        text: root.label
        textFormat: Text.PlainText
        font: Style.mts(12, 700, 0.5)
        color: ViewEnv.tokens.dim
    }
    MGlass {
        width: parent.width
        height: addRow.height + chats.height
        radius: 16
        fill: MobileTokens.mCardBg(ViewEnv.tokens)
        borderColor: ViewEnv.tokens.border
        TapFill {
            id: addRow
            objectName: root.addName
            width: parent.width
            height: 52
            padding: 0
            pressedColor: MobileTokens.mHover(ViewEnv.tokens)
            onTapped: root.add()
            SvgIcon {
                id: plus
                x: 16
                y: 15
                width: 22
                height: 22
                size: 22
                path: "M12 5v14M5 12h14"
                color: ViewEnv.tokens.accentText
            }
            Text {
                x: 52
                y: (52 - height) / 2
                text: root.addLabel
                textFormat: Text.PlainText
                font: Style.mts(15, 600)
                color: ViewEnv.tokens.accentText
            }
        }
        Column {
            id: chats
            y: addRow.height
            width: parent.width
            Repeater {
                model: root.rows
                delegate: Item {
                    id: slot
                    required property string chatId
                    required property string name
                    required property string gradient
                    required property string initials
                    required property string photo
                    required property bool saved
                    required property bool ticked
                    width: chats.width
                    height: row.height + 1
                    Rectangle {
                        width: parent.width
                        height: 1
                        color: ViewEnv.tokens.border
                    }
                    MobileFolderEditorChatRow {
                        id: row
                        y: 1
                        width: parent.width
                        chatId: slot.chatId
                        name: slot.name
                        gradient: slot.gradient
                        initials: slot.initials
                        photo: slot.photo
                        saved: slot.saved
                        ticked: slot.ticked
                        index: 0
                        onRemoved: (id) => root.removed(id)
                    }
                }
            }
        }
    }
}
