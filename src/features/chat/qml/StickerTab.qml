import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Chat

// The sticker page: the packs as a row of covers, then the chosen pack's stickers; a tap sends one. A
// sticker plays only while the pointer is over it.
Item {
    id: root
    property StickerPanelModel model: null
    readonly property real cell: Math.floor(width / 5)

    Row {
        id: pills
        x: 4
        height: 28
        spacing: 6
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: ViewEnv.tr("СТИКЕРЫ", ViewEnv.localeRev)
            color: ViewEnv.tokens.faint
            font: Style.ts(10.5, 700)
        }
        Repeater {
            model: [{ key: "create", label: "＋ " + ViewEnv.tr("Создать", ViewEnv.localeRev) },
                { key: "manage", label: ViewEnv.tr("Управление", ViewEnv.localeRev) }]
            HoverButton {
                required property var modelData
                objectName: "stickerPill_" + modelData.key
                visible: modelData.key === "create" || (root.model && root.model.app && root.model.app.stickers.hasOwnPacks)
                width: pillText.implicitWidth + 16
                height: 24
                radius: 12
                hoverColor: ViewEnv.tokens.hover
                onTapped: modelData.key === "create" ? root.model.app.stickers.openStickerCreate()
                                                     : root.model.app.stickers.openStickerManager()
                Text {
                    textFormat: Text.PlainText
                    id: pillText
                    text: modelData.label
                    color: ViewEnv.tokens.accentText
                    font: Style.ts(11.5, 600)
                }
            }
        }
    }
    ListView {
        id: packs
        objectName: "stickerPacks"
        y: pills.height + 4
        width: parent.width
        height: 40
        orientation: ListView.Horizontal
        spacing: 4
        model: root.model ? root.model.packs : []
        delegate: HoverButton {
            required property var modelData
            objectName: "pack_" + modelData.id
            width: 36
            height: 36
            radius: 8
            hoverColor: ViewEnv.tokens.hover
            onTapped: root.model.choosePack(modelData.id)
            Rectangle {
                width: 36
                height: 36
                radius: 8
                color: "transparent"
                border.width: root.model && root.model.activePackId === modelData.id ? 2 : 0
                border.color: ViewEnv.tokens.accent
                StickerItem {
                    anchors.centerIn: parent
                    width: 28
                    height: 28
                    format: modelData.coverFormat
                    stickerData: modelData.coverData
                }
            }
        }
    }
    GridView {
        objectName: "stickerGrid"
        y: packs.y + packs.height + 6
        width: parent.width
        height: parent.height - y
        clip: true
        cellWidth: root.cell
        cellHeight: root.cell
        cacheBuffer: 0
        model: root.model ? root.model.stickers : null
        delegate: HoverButton {
            id: tile
            required property string stickerId
            required property string format
            required property string stickerData
            objectName: "sticker_" + stickerId
            width: root.cell
            height: root.cell
            radius: 10
            hoverColor: ViewEnv.tokens.hover
            onTapped: root.model.sendSticker(stickerId)
            StickerItem {
                width: root.cell - 10
                height: root.cell - 10
                format: tile.format
                stickerData: tile.stickerData
                animate: tile.hovered
            }
        }
    }
}
