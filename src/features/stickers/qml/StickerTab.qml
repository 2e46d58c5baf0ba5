import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Stickers

// The sticker page: the header with its pills, each pack under its caption in rows of four, the stickers
// without pack, then the quick stickers. One list of rows, so only the rows on screen exist; a sticker plays
// only while the pointer is over it, and holding one shows it enlarged.
Item {
    id: root
    property StickerPanelModel model: null
    readonly property real quickCell: Math.floor((width - 4 * 6) / 5)

    ListView {
        id: list
        objectName: "stickerGrid"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Rows ahead of the scroll are made between frames, not in the frame that brings them on screen.
        cacheBuffer: 400
        model: root.model ? root.model.stickerRows : null
        delegate: Item {
            id: row
            required property int kind
            required property string text
            required property var items
            width: ListView.view.width
            height: kind === StickerRowsModel.Header ? 34
                  : kind === StickerRowsModel.Caption ? 24
                  : kind === StickerRowsModel.Stickers ? 82
                  : kind === StickerRowsModel.Gap ? 12
                  : kind === StickerRowsModel.Quick ? root.quickCell + 6
                  : kind === StickerRowsModel.EmptyCustom ? 132 : 160

            Loader {
                anchors.fill: parent
                sourceComponent: row.kind === StickerRowsModel.Header ? header
                               : row.kind === StickerRowsModel.Caption ? caption
                               : row.kind === StickerRowsModel.Stickers ? stickers
                               : row.kind === StickerRowsModel.Quick ? quick
                               : row.kind === StickerRowsModel.EmptyCustom ? emptyCustom
                               : row.kind === StickerRowsModel.NoResults ? noResults : null
            }
            Component {
                id: header
                Row {
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        leftPadding: 4
                        text: ViewEnv.tr("СТИКЕРЫ", ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        color: ViewEnv.tokens.faint
                        font: Style.ts(10.5, 700)
                    }
                    Repeater {
                        model: row.items
                        HoverButton {
                            required property string modelData
                            objectName: "stickerPill_" + modelData
                            anchors.verticalCenter: parent.verticalCenter
                            width: pillText.implicitWidth + 16
                            height: 24
                            radius: 12
                            hoverColor: ViewEnv.tokens.hover
                            onTapped: modelData === "create" ? root.model.openCreate() : root.model.openManager()
                            Text {
                                id: pillText
                                text: modelData === "create" ? "＋ " + ViewEnv.tr("Создать", ViewEnv.localeRev)
                                                             : ViewEnv.tr("Управление", ViewEnv.localeRev)
                                textFormat: Text.PlainText
                                color: ViewEnv.tokens.accentText
                                font: Style.ts(11.5, 600)
                            }
                        }
                    }
                }
            }
            Component {
                id: caption
                Text {
                    leftPadding: 4
                    verticalAlignment: Text.AlignVCenter
                    text: row.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: ViewEnv.tokens.faint
                    font: Style.ts(10.5, 700)
                }
            }
            Component {
                id: stickers
                Row {
                    spacing: 6
                    Repeater {
                        model: row.items
                        StickerCell {
                            required property var modelData
                            objectName: "sticker_" + modelData.id
                            sticker: modelData
                            size: 64
                            hoverColor: ViewEnv.tokens.hover
                            onTap: root.model.sendSticker(modelData.id)
                        }
                    }
                }
            }
            Component {
                id: quick
                Row {
                    spacing: 6
                    Repeater {
                        model: row.items
                        HoverButton {
                            required property string modelData
                            objectName: "quickSticker_" + modelData
                            width: root.quickCell
                            height: root.quickCell
                            radius: 12
                            hoverColor: ViewEnv.tokens.hover
                            onTapped: root.model.sendQuick(modelData)
                            Text {
                                text: modelData
                                textFormat: Text.PlainText
                                font.pixelSize: 38
                            }
                        }
                    }
                }
            }
            Component {
                id: emptyCustom
                HoverButton {
                    objectName: "emptyCustomStickers"
                    radius: 14
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: root.model.openCreate()
                    Rectangle {
                        width: row.width - 8
                        height: 120
                        radius: 14
                        color: "transparent"
                        border.color: ViewEnv.tokens.border
                        Column {
                            anchors.centerIn: parent
                            width: parent.width - 32
                            spacing: 6
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: "🎨"
                                font.pixelSize: 26
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: ViewEnv.tr("Пока нет своих стикеров", ViewEnv.localeRev)
                                textFormat: Text.PlainText
                                color: ViewEnv.tokens.text
                                font: Style.ts(13, 600)
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.WordWrap
                                text: ViewEnv.tr("Нажмите «Создать», выберите обложку и название — стикерпак появится здесь.", ViewEnv.localeRev)
                                textFormat: Text.PlainText
                                color: ViewEnv.tokens.dim
                                font: Style.ts(11.5)
                            }
                        }
                    }
                }
            }
            Component {
                id: noResults
                Text {
                    objectName: "stickerNoResults"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    text: ViewEnv.tr("Ничего не найдено", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.dim
                    font: Style.ts(13)
                }
            }
        }
    }
}
