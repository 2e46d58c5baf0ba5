import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Stickers

// The sheet of a sticker tapped in a message: the pack's stickers the user has (the tapped one once), a tap
// sends one and closes; the button saves the tapped sticker or says it is owned.
Item {
    id: root
    readonly property alias model: sheet

    objectName: "stickerPackSheet"

    StickerPackSheetModel {
        id: sheet
        app: AppEnv.appState
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.4)
        InputSink {
            screen: root
            onClicked: sheet.close()
        }
    }
    Rectangle {
        id: card
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: Math.min(460, root.width - 24)
        height: Math.min(520, root.height - 24, column.height + 24)
        radius: 20
        color: ViewEnv.tokens.panelStrong
        border.color: ViewEnv.tokens.border
        clip: true
        Column {
            id: column
            x: 12
            y: 12
            width: card.width - 24
            spacing: 10
            Item {
                width: parent.width
                height: 30
                Text {
                    objectName: "packSheetTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 40
                    text: sheet.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: ViewEnv.tokens.text
                    font: Style.ts(15, 700)
                }
                HoverButton {
                    objectName: "packSheetClose"
                    anchors.right: parent.right
                    width: 30
                    height: 30
                    radius: 15
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: sheet.close()
                    Text {
                        text: "✕"
                        color: ViewEnv.tokens.dim
                        font: Style.ts(15)
                    }
                }
            }
            Grid {
                columns: 4
                spacing: 6
                Repeater {
                    model: sheet.stickers
                    StickerCell {
                        required property var modelData
                        objectName: "sheetSticker_" + modelData.id
                        sticker: modelData
                        // Smaller only where four of 72 do not fit across a narrow window.
                        size: Math.min(72, Math.floor((column.width - 18) / 4) - 12)
                        hoverColor: ViewEnv.tokens.hover
                        onTap: sheet.send(modelData.id)
                    }
                }
            }
            HoverButton {
                objectName: "packSheetButton"
                width: parent.width
                height: 42
                radius: 12
                enabled: !sheet.owned
                onTapped: sheet.addToCollection()
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: sheet.owned ? ViewEnv.tokens.cardBg : ViewEnv.tokens.accent
                    border.color: sheet.owned ? ViewEnv.tokens.border : ViewEnv.tokens.accentBord
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "packSheetButtonText"
                    text: ViewEnv.tr(sheet.owned ? "Уже в коллекции" : "Добавить стикер", ViewEnv.localeRev)
                    color: sheet.owned ? ViewEnv.tokens.dim : "white"
                    font: Style.ts(13.5, 600)
                }
            }
        }
    }
}
