import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Stickers

// One pack of the sticker manager (or the loose stickers): header with cover, name, count and the pack's
// controls, then its tiles and the add tile, or the drop zone while it is empty. A pack takes dropped files.
Rectangle {
    id: root
    property var section: ({})
    property StickerManagerModel model: null
    property bool dragging: false
    readonly property bool loose: section.loose === true
    readonly property var stickers: section.stickers || []
    readonly property var targets: root.model ? root.model.moveTargets(section.packId || "") : []
    signal pickRequested(string packId)
    signal renameRequested(string packId, string name)

    objectName: "packSection_" + (loose ? "loose" : section.packId)
    height: body.height + 28
    radius: 16
    color: dragging ? ViewEnv.tokens.accentSoft : ViewEnv.tokens.cardBg
    border.color: dragging || section.active ? ViewEnv.tokens.accentBord : ViewEnv.tokens.border
    border.width: dragging ? 1.5 : 1

    DropArea {
        anchors.fill: parent
        enabled: !root.loose
        keys: ["text/uri-list"]
        onEntered: root.dragging = true
        onExited: root.dragging = false
        onDropped: drop => { root.dragging = false; root.model.addFiles(drop.urls, root.section.packId) }
    }
    Column {
        id: body
        x: 14
        y: 14
        width: root.width - 28
        spacing: 12
        Item {
            width: parent.width
            height: 30
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 9
                Rectangle {
                    visible: root.section.coverData !== undefined && root.section.coverData !== ""
                    width: 28
                    height: 28
                    radius: 8
                    color: ViewEnv.tokens.search
                    border.color: ViewEnv.tokens.border
                    StickerItem {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        format: root.section.coverFormat || ""
                        stickerData: root.section.coverData || ""
                        animate: true
                    }
                }
                Text {
                    objectName: "packName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 200)
                    text: root.section.name || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: ViewEnv.tokens.text
                    font: Style.ts(14, 700)
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.section.count !== undefined ? root.section.count : 0
                    color: ViewEnv.tokens.faint
                    font: Style.ts(12)
                }
            }
            Row {
                visible: !root.loose
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                HoverButton {
                    objectName: "activeToggle"
                    width: toggleText.implicitWidth + 20
                    height: 26
                    radius: 9
                    onTapped: root.model.setActive(root.section.packId)
                    Rectangle {
                        anchors.fill: parent
                        radius: 9
                        color: root.section.active ? ViewEnv.tokens.accentSoft : "transparent"
                        border.color: root.section.active ? ViewEnv.tokens.accentBord : ViewEnv.tokens.border
                    }
                    Text {
                        textFormat: Text.PlainText
                        id: toggleText
                        text: root.section.active ? ViewEnv.tr("✓ Новые сюда", ViewEnv.localeRev) : ViewEnv.tr("Сделать активным", ViewEnv.localeRev)
                        color: root.section.active ? ViewEnv.tokens.accentText : ViewEnv.tokens.dim
                        font: Style.ts(11.5, 600)
                    }
                }
                HoverButton {
                    objectName: "renamePack"
                    width: 30
                    height: 30
                    radius: 15
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: root.renameRequested(root.section.packId, root.section.name)
                    Text {
                        text: "✎"
                        color: ViewEnv.tokens.dim
                        font: Style.ts(14)
                    }
                }
                HoverButton {
                    objectName: "deletePack"
                    width: 30
                    height: 30
                    radius: 15
                    hoverColor: Qt.rgba(1, 0.2, 0.2, 0.2)
                    onTapped: root.model.deletePack(root.section.packId)
                    Text {
                        text: "🗑"
                        color: "#ff8a8a"
                        font: Style.ts(13)
                    }
                }
            }
        }
        Flow {
            visible: root.stickers.length > 0
            width: parent.width
            spacing: 8
            Repeater {
                model: root.stickers
                StickerManagerTile {
                    required property var modelData
                    sticker: modelData
                    targets: root.targets
                    onRemove: root.model.removeSticker(modelData.id)
                    onMove: packId => root.model.moveSticker(modelData.id, packId)
                }
            }
            StickerAddTile {
                visible: !root.loose
                onTapped: root.pickRequested(root.section.packId)
            }
        }
        HoverButton {
            objectName: "emptyDropZone"
            visible: root.stickers.length === 0
            width: parent.width
            height: 92
            radius: 12
            onTapped: root.pickRequested(root.section.packId)
            Rectangle {
                anchors.fill: parent
                radius: 12
                color: root.dragging ? ViewEnv.tokens.accentSoft : "transparent"
                border.color: root.dragging ? ViewEnv.tokens.accentBord : ViewEnv.tokens.borderHi
                border.width: root.dragging ? 1.5 : 1
            }
            Column {
                spacing: 4
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "⇪"
                    color: ViewEnv.tokens.accentText
                    font: Style.ts(18)
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: ViewEnv.tr("Перетащите сюда ваши стикеры", ViewEnv.localeRev)
                    color: ViewEnv.tokens.text
                    font: Style.ts(13, 600)
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: ViewEnv.tr("или нажмите, чтобы выбрать файлы (SVG, Lottie)", ViewEnv.localeRev)
                    color: ViewEnv.tokens.dim
                    font: Style.ts(11.5)
                }
            }
        }
    }
}
