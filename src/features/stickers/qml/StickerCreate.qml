import QtQuick
import QtQuick.Dialogs
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Stickers

// "Новый стикерпак": a cover, a name and further stickers from the picker or dropped on the dialog.
Item {
    id: root
    readonly property var app: AppEnv.appState
    readonly property alias form: form
    property bool dragging: false
    property bool pickingCover: false

    objectName: "stickerCreate"

    StickerCreateForm {
        id: form
        app: root.app
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0.06, 0.02, 0.12, 0.7)
        InputSink {
            screen: root
            onClicked: form.close()
        }
    }
    GlassPanel {
        id: card
        anchors.centerIn: parent
        width: Math.min(440, root.width - 48)
        height: Math.min(640, root.height - 48)
        radius: 20
        fill: ViewEnv.tokens.panelStrong
        borderColor: root.dragging ? ViewEnv.tokens.accentBord : ViewEnv.tokens.borderHi
        shadow: true
        clip: true
        Item {
            id: header
            width: card.width
            height: 54
            Text {
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                text: ViewEnv.tr("Новый стикерпак", ViewEnv.localeRev)
                color: ViewEnv.tokens.text
                font: Style.ts(16, 700)
            }
            HoverButton {
                objectName: "createClose"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 30
                height: 30
                radius: 15
                hoverColor: ViewEnv.tokens.hover
                onTapped: form.close()
                Text {
                    text: "✕"
                    color: ViewEnv.tokens.dim
                    font: Style.ts(14)
                }
            }
        }
        Flickable {
            y: header.height
            width: card.width
            height: card.height - header.height - 66
            contentHeight: body.height + 12
            clip: true
            Column {
                id: body
                x: 20
                width: card.width - 40
                spacing: 10
                HoverButton {
                    objectName: "coverPicker"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 104
                    height: 104
                    radius: 16
                    onTapped: { root.pickingCover = true; picker.open() }
                    Rectangle {
                        anchors.fill: parent
                        radius: 16
                        color: ViewEnv.tokens.accentSoft
                        border.color: ViewEnv.tokens.accentBord
                    }
                    Column {
                        visible: !form.hasCover
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "+"
                            color: ViewEnv.tokens.accentText
                            font: Style.ts(22, 600)
                        }
                        Text {
                            text: ViewEnv.tr("Обложка", ViewEnv.localeRev)
                            color: ViewEnv.tokens.accentText
                            font: Style.ts(11, 600)
                        }
                    }
                    StickerItem {
                        objectName: "coverPreview"
                        visible: form.hasCover
                        width: 84
                        height: 84
                        format: form.cover.format || ""
                        stickerData: form.cover.data || ""
                        animate: true
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: form.hasCover ? ViewEnv.tr("Нажмите на обложку, чтобы заменить", ViewEnv.localeRev) : ViewEnv.tr("Обложка — главный стикер (SVG / Lottie)", ViewEnv.localeRev)
                    color: ViewEnv.tokens.dim
                    font: Style.ts(11.5)
                }
                Rectangle {
                    width: parent.width
                    height: 42
                    radius: 12
                    color: ViewEnv.tokens.search
                    border.color: ViewEnv.tokens.border
                    TextInput {
                        id: nameField
                        objectName: "packNameField"
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        verticalAlignment: TextInput.AlignVCenter
                        color: ViewEnv.tokens.text
                        selectionColor: ViewEnv.tokens.accent
                        font: Style.ts(13.5)
                        clip: true
                        onTextChanged: form.name = text
                        onAccepted: form.create()
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: nameField.text === ""
                            text: ViewEnv.tr("Название стикерпака", ViewEnv.localeRev)
                            color: ViewEnv.tokens.faint
                            font: nameField.font
                        }
                    }
                }
                Row {
                    spacing: 8
                    Text {
                        text: ViewEnv.tr("Стикеры в наборе", ViewEnv.localeRev)
                        color: ViewEnv.tokens.faint
                        font: Style.ts(11, 700)
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "stagedCount"
                        text: form.count
                        color: ViewEnv.tokens.faint
                        font: Style.ts(11, 700)
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: root.dragging ? ViewEnv.tr("Отпустите файлы, чтобы добавить", ViewEnv.localeRev) : ViewEnv.tr("Перетащите SVG / Lottie сюда или нажмите ＋", ViewEnv.localeRev)
                    color: root.dragging ? ViewEnv.tokens.accentText : ViewEnv.tokens.faint
                    font: Style.ts(11)
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: form.staged
                        Rectangle {
                            required property var modelData
                            required property int index
                            objectName: "stagedTile_" + index
                            width: 72
                            height: 72
                            radius: 13
                            color: ViewEnv.tokens.search
                            border.color: ViewEnv.tokens.border
                            StickerItem {
                                anchors.centerIn: parent
                                width: 52
                                height: 52
                                format: modelData.format
                                stickerData: modelData.data
                                animate: true
                            }
                            HoverButton {
                                objectName: "removeStaged"
                                x: parent.width - width - 2
                                y: 2
                                width: 20
                                height: 20
                                onTapped: form.removeStaged(index)
                                Rectangle {
                                    width: 20
                                    height: 20
                                    radius: 10
                                    color: Qt.rgba(0.9, 0.22, 0.25, 0.9)
                                    Text {
                                        anchors.centerIn: parent
                                        text: "✕"
                                        color: "white"
                                        font: Style.ts(10, 700)
                                    }
                                }
                            }
                        }
                    }
                    StickerAddTile {
                        onTapped: { root.pickingCover = false; picker.open() }
                    }
                }
            }
        }
        Row {
            x: 20
            y: card.height - 56
            spacing: 10
            HoverButton {
                objectName: "createCancel"
                width: (card.width - 50) / 2
                height: 42
                radius: 12
                onTapped: form.close()
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: ViewEnv.tokens.search
                    border.color: ViewEnv.tokens.border
                }
                Text {
                    text: ViewEnv.tr("Отмена", ViewEnv.localeRev)
                    color: ViewEnv.tokens.dim
                    font: Style.ts(13.5, 600)
                }
            }
            HoverButton {
                objectName: "createPack"
                width: (card.width - 50) / 2
                height: 42
                radius: 12
                enabled: form.canCreate
                opacity: enabled ? 1 : 0.45
                onTapped: form.create()
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#7C5CFF" }
                        GradientStop { position: 1; color: "#5B3BE8" }
                    }
                }
                Text {
                    text: ViewEnv.tr("Создать", ViewEnv.localeRev)
                    color: "white"
                    font: Style.ts(13.5, 700)
                }
            }
        }
    }
    DropArea {
        objectName: "createDropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: root.dragging = true
        onExited: root.dragging = false
        onDropped: drop => { root.dragging = false; form.drop(drop.urls) }
    }
    FileDialog {
        id: picker
        currentFolder: PickerFolder.folder
        fileMode: FileDialog.OpenFiles
        nameFilters: [ViewEnv.tr("Стикеры (*.png *.jpg *.jpeg *.gif *.webp *.heic *.heif *.bmp *.svg *.json *.tgs)", ViewEnv.localeRev)]
        onAccepted: { PickerFolder.remember(selectedFiles); root.pickingCover ? form.chooseCover(selectedFiles) : form.addFiles(selectedFiles) }
    }
}
