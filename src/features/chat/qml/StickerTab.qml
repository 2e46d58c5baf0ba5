import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Chat

// The sticker page: the packs as a row of covers, then the chosen pack's stickers; a tap sends one. A
// sticker plays only while the pointer is over it.
Item {
    id: root
    property StickerPanelModel model: null
    readonly property real cell: Math.floor(width / 5)

    ListView {
        id: packs
        objectName: "stickerPacks"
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
        y: packs.height + 6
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
