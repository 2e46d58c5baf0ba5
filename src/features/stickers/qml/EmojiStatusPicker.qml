import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// The own emoji status: the custom emoji, then the popular glyphs, and "Убрать статус" while one is set.
Item {
    id: root
    readonly property var app: AppEnv.appState
    readonly property var stickers: app ? app.stickers : null

    objectName: "emojiStatusPicker"

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.7)
        InputSink {
            screen: root
            onClicked: root.stickers.closeEmojiStatusPicker()
        }
    }
    GlassPanel {
        id: card
        anchors.centerIn: parent
        width: Math.min(420, root.width - 48)
        height: Math.min(620, root.height - 48, content.implicitHeight + 24)
        radius: 20
        fill: ViewEnv.tokens.panelStrong
        borderColor: ViewEnv.tokens.borderHi
        shadow: true
        Column {
            id: content
            x: 16
            y: 12
            width: card.width - 32
            spacing: 10
            Item {
                width: parent.width
                height: 30
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: ViewEnv.tr("Эмодзи-статус", ViewEnv.localeRev)
                    color: ViewEnv.tokens.text
                    font: Style.ts(15, 700)
                }
                HoverButton {
                    objectName: "statusPickerClose"
                    anchors.right: parent.right
                    width: 30
                    height: 30
                    radius: 15
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: root.stickers.closeEmojiStatusPicker()
                    Text {
                        text: "✕"
                        color: ViewEnv.tokens.dim
                        font: Style.ts(14)
                    }
                }
            }
            Text {
                text: ViewEnv.tr("Мои эмодзи", ViewEnv.localeRev)
                color: ViewEnv.tokens.faint
                font: Style.ts(11, 700)
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: root.stickers ? root.stickers.customEmojiList : []
                    HoverButton {
                        required property var modelData
                        objectName: "statusCustom_" + modelData.id
                        width: 40
                        height: 40
                        radius: 10
                        hoverColor: ViewEnv.tokens.hover
                        onTapped: { root.stickers.setEmojiStatus("custom:" + modelData.id); root.stickers.closeEmojiStatusPicker() }
                        StickerItem {
                            width: 30
                            height: 30
                            format: modelData.format
                            stickerData: modelData.data
                        }
                    }
                }
                HoverButton {
                    objectName: "statusCreateEmoji"
                    width: 40
                    height: 40
                    radius: 10
                    hoverColor: ViewEnv.tokens.accentSoft
                    onTapped: root.stickers.openEmojiCreate()
                    Text {
                        text: "+"
                        color: ViewEnv.tokens.accentText
                        font: Style.ts(20, 600)
                    }
                }
            }
            Text {
                text: ViewEnv.tr("Популярные", ViewEnv.localeRev)
                color: ViewEnv.tokens.faint
                font: Style.ts(11, 700)
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: root.stickers ? root.stickers.popularStatuses : []
                    HoverButton {
                        required property string modelData
                        objectName: "statusGlyph_" + index
                        required property int index
                        width: 40
                        height: 40
                        radius: 10
                        hoverColor: ViewEnv.tokens.hover
                        onTapped: { root.stickers.setEmojiStatus(modelData); root.stickers.closeEmojiStatusPicker() }
                        Rectangle {
                            width: 40
                            height: 40
                            radius: 10
                            color: "transparent"
                            border.width: root.stickers && root.stickers.emojiStatus === modelData ? 2 : 0
                            border.color: ViewEnv.tokens.accent
                            Text {
                                anchors.centerIn: parent
                                text: modelData
                                textFormat: Text.PlainText
                                font.pixelSize: 24
                            }
                        }
                    }
                }
            }
            HoverButton {
                objectName: "statusRemove"
                visible: root.stickers !== null && root.stickers.emojiStatus !== ""
                width: parent.width
                height: 42
                radius: 12
                hoverColor: ViewEnv.tokens.hover
                onTapped: { root.stickers.clearEmojiStatus(); root.stickers.closeEmojiStatusPicker() }
                Text {
                    text: ViewEnv.tr("Убрать статус", ViewEnv.localeRev)
                    color: ViewEnv.tokens.text
                    font: Style.ts(13, 600)
                }
            }
        }
    }
}
