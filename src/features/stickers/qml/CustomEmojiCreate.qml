import QtQuick
import QtQuick.Dialogs
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Stickers

// "Новое эмодзи": a picture, SVG or Lottie file (picked or dropped) or a typed glyph, an optional name, and
// the own custom emoji with their delete buttons.
Item {
    id: root
    readonly property var app: AppEnv.appState
    readonly property alias form: form
    property bool dragging: false

    objectName: "customEmojiCreate"

    CustomEmojiForm {
        id: form
        app: root.app
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.7)
        InputSink {
            screen: root
            onClicked: form.close()
        }
    }
    GlassPanel {
        id: card
        anchors.centerIn: parent
        width: Math.min(440, root.width - 48)
        height: Math.min(680, root.height - 48)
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
                text: ViewEnv.tr("Новое эмодзи", ViewEnv.localeRev)
                color: ViewEnv.tokens.text
                font: Style.ts(16, 700)
            }
            HoverButton {
                objectName: "emojiCreateClose"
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
                spacing: 12
                HoverButton {
                    objectName: "emojiPreviewCard"
                    width: parent.width
                    height: 140
                    radius: 16
                    onTapped: picker.open()
                    Rectangle {
                        anchors.fill: parent
                        radius: 16
                        color: ViewEnv.tokens.accentSoft
                        border.color: ViewEnv.tokens.accentBord
                    }
                    Column {
                        visible: form.preview.format === undefined
                        spacing: 4
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "+"
                            color: ViewEnv.tokens.accentText
                            font: Style.ts(22, 600)
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: ViewEnv.tr("Загрузить картинку / SVG / Lottie", ViewEnv.localeRev)
                            color: ViewEnv.tokens.text
                            font: Style.ts(13, 600)
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: ViewEnv.tr("или введите эмодзи ниже", ViewEnv.localeRev)
                            color: ViewEnv.tokens.dim
                            font: Style.ts(11.5)
                        }
                    }
                    Row {
                        objectName: "emojiPreview"
                        visible: form.preview.format !== undefined
                        spacing: 18
                        StickerItem {
                            width: 84
                            height: 84
                            format: form.preview.format || ""
                            stickerData: form.preview.data || ""
                            animate: true
                        }
                        Repeater {
                            model: [{ size: 32, caption: "в тексте" }, { size: 18, caption: "у профиля" }]
                            Column {
                                required property var modelData
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 4
                                StickerItem {
                                    anchors.horizontalCenter: parent.horizontalCenter
                                    width: modelData.size
                                    height: modelData.size
                                    format: form.preview.format || ""
                                    stickerData: form.preview.data || ""
                                    animate: true
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    text: ViewEnv.tr(modelData.caption, ViewEnv.localeRev)
                                    color: ViewEnv.tokens.dim
                                    font: Style.ts(11)
                                }
                            }
                        }
                    }
                }
                Row {
                    spacing: 10
                    opacity: form.hasFile ? 0.4 : 1
                    Rectangle {
                        width: 130
                        height: 38
                        radius: 10
                        color: ViewEnv.tokens.search
                        border.color: ViewEnv.tokens.border
                        TextInput {
                            id: glyphField
                            objectName: "glyphField"
                            anchors.fill: parent
                            anchors.margins: 9
                            enabled: !form.hasFile
                            color: ViewEnv.tokens.text
                            font: Style.ts(15)
                            clip: true
                            onTextChanged: form.glyph = text
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: glyphField.text.trim() === ""
                        text: ViewEnv.tr("…или эмодзи-глиф", ViewEnv.localeRev)
                        color: ViewEnv.tokens.faint
                        font: Style.ts(12)
                    }
                }
                Rectangle {
                    width: parent.width
                    height: 40
                    radius: 12
                    color: ViewEnv.tokens.search
                    border.color: ViewEnv.tokens.border
                    TextInput {
                        id: nameField
                        objectName: "emojiNameField"
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        verticalAlignment: TextInput.AlignVCenter
                        color: ViewEnv.tokens.text
                        font: Style.ts(13.5)
                        clip: true
                        onTextChanged: form.name = text
                        onAccepted: form.create()
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: nameField.text === ""
                            text: ViewEnv.tr("Название (необязательно) — :party:", ViewEnv.localeRev)
                            color: ViewEnv.tokens.faint
                            font: nameField.font
                        }
                    }
                }
                Text {
                    text: ViewEnv.tr("Мои эмодзи", ViewEnv.localeRev)
                    color: ViewEnv.tokens.faint
                    font: Style.ts(11, 700)
                }
                Text {
                    objectName: "noCustomEmoji"
                    visible: root.app !== null && root.app.stickers.customEmojiList.length === 0
                    text: ViewEnv.tr("Пока пусто — создайте первое эмодзи выше", ViewEnv.localeRev)
                    color: ViewEnv.tokens.dim
                    font: Style.ts(12)
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: root.app ? root.app.stickers.customEmojiList : []
                        Rectangle {
                            required property var modelData
                            objectName: "existingEmoji_" + modelData.id
                            width: 60
                            height: 60
                            radius: 12
                            color: ViewEnv.tokens.search
                            border.color: ViewEnv.tokens.border
                            StickerItem {
                                anchors.centerIn: parent
                                width: 40
                                height: 40
                                format: modelData.format
                                stickerData: modelData.data
                                animate: false
                            }
                            HoverButton {
                                objectName: "deleteEmoji"
                                x: parent.width - width - 2
                                y: 2
                                width: 18
                                height: 18
                                onTapped: form.remove(modelData.id)
                                Rectangle {
                                    width: 18
                                    height: 18
                                    radius: 9
                                    color: Qt.rgba(0.9, 0.22, 0.25, 0.9)
                                    Text {
                                        anchors.centerIn: parent
                                        text: "✕"
                                        color: "white"
                                        font: Style.ts(9, 700)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
        Row {
            x: 20
            y: card.height - 56
            spacing: 10
            HoverButton {
                objectName: "emojiCancel"
                width: (card.width - 50) / 2
                height: 42
                radius: 12
                hoverColor: ViewEnv.tokens.hover
                onTapped: form.close()
                Text {
                    text: ViewEnv.tr("Отмена", ViewEnv.localeRev)
                    color: ViewEnv.tokens.dim
                    font: Style.ts(13.5, 600)
                }
            }
            HoverButton {
                objectName: "emojiCreate"
                width: (card.width - 50) / 2
                height: 42
                radius: 12
                enabled: form.canCreate
                opacity: enabled ? 1 : 0.45
                onTapped: form.create()
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: ViewEnv.tokens.accent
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
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: root.dragging = true
        onExited: root.dragging = false
        onDropped: drop => { root.dragging = false; form.drop(drop.urls) }
    }
    FileDialog {
        id: picker
        currentFolder: PickerFolder.folder
        fileMode: FileDialog.OpenFile
        nameFilters: [ViewEnv.tr("Эмодзи (*.png *.jpg *.jpeg *.gif *.webp *.heic *.heif *.bmp *.svg *.json *.tgs)", ViewEnv.localeRev)]
        onAccepted: { PickerFolder.remember(selectedFile); form.pick([selectedFile]) }
    }
}
