import QtQuick
import QtQuick.Dialogs
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Stickers

// The sticker manager: every pack with its stickers, then the loose ones; rename, delete, the active pack,
// files added by the picker or dropped on a pack, a sticker removed or moved to another pack.
Item {
    id: root
    readonly property var app: AppEnv.appState
    readonly property alias model: manager
    property string pickPackId: ""

    objectName: "stickerManager"

    StickerManagerModel {
        id: manager
        app: root.app
    }
    Rectangle {
        objectName: "stickerManagerScrim"
        anchors.fill: parent
        color: Qt.rgba(0.06, 0.02, 0.12, 0.6)
        InputSink {
            screen: root
            onClicked: manager.close()
        }
    }
    GlassPanel {
        id: card
        anchors.centerIn: parent
        width: Math.min(600, root.width - 48)
        height: Math.min(660, root.height - 48)
        radius: 22
        fill: ViewEnv.tokens.panelStrong
        borderColor: ViewEnv.tokens.borderHi
        shadow: true
        clip: true
        Item {
            id: header
            width: card.width
            height: 62
            Column {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    text: ViewEnv.tr("Стикеры и наборы", ViewEnv.localeRev)
                    color: ViewEnv.tokens.text
                    font: Style.ts(16, 700)
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "managerCountLine"
                    text: manager.countLine
                    color: ViewEnv.tokens.dim
                    font: Style.ts(12)
                }
            }
            HoverButton {
                objectName: "managerClose"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 16
                hoverColor: ViewEnv.tokens.hover
                onTapped: manager.close()
                Text {
                    text: "✕"
                    color: ViewEnv.tokens.dim
                    font: Style.ts(14)
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: ViewEnv.tokens.border
            }
        }
        Flickable {
            objectName: "managerBody"
            y: header.height
            width: card.width
            height: card.height - header.height
            contentHeight: sections.height + 32
            clip: true
            Column {
                id: sections
                x: 16
                y: 16
                width: card.width - 32
                spacing: 16
                Repeater {
                    model: manager.sections
                    StickerPackSection {
                        required property var modelData
                        width: sections.width
                        section: modelData
                        model: manager
                        onPickRequested: packId => { root.pickPackId = packId; picker.open() }
                        onRenameRequested: (packId, name) => renameDialog.ask(packId, name)
                    }
                }
            }
        }
    }
    StickerRenameDialog {
        id: renameDialog
        anchors.fill: parent
        onAccepted: (packId, name) => manager.rename(packId, name)
    }
    FileDialog {
        id: picker
        currentFolder: PickerFolder.folder
        fileMode: FileDialog.OpenFiles
        nameFilters: [ViewEnv.tr("Стикеры (*.png *.jpg *.jpeg *.gif *.webp *.heic *.heif *.bmp *.svg *.json *.tgs)", ViewEnv.localeRev)]
        onAccepted: { PickerFolder.remember(selectedFiles); manager.addFiles(selectedFiles, root.pickPackId) }
    }
}
