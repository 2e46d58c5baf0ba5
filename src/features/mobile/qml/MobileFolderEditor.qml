import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Mobile

// The folder editor page: name and emoji, the chats always and never shown, and the chat picker. Every edit
// reaches the folder at once; the tick confirms the name and closes.
Item {
    id: root
    property string folderId: ""
    property bool addChats: false
    signal closeRequested()

    MobileFolderEditorModel {
        id: editorModel
        app: AppEnv.appState
        folderId: root.folderId
        startInPicker: root.addChats
        onCloseRequested: root.closeRequested()
    }

    Wallpaper {
        anchors.fill: parent
    }

    Item {
        id: header
        visible: editorModel.exists
        width: parent.width
        height: 60
        PressScale {
            objectName: "folderEditorCross"
            accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            pressedScale: 0.94
            onTapped: editorModel.cross()
            Rectangle {
                width: 40
                height: 40
                radius: 20
                color: MobileTokens.mHover(ViewEnv.tokens)
                SvgIcon {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    size: 18
                    path: "M18 6 6 18M6 6l12 12"
                    color: ViewEnv.tokens.text
                }
            }
        }
        Text {
            objectName: "folderEditorTitle"
            anchors.centerIn: parent
            text: ViewEnv.tr(editorModel.title, ViewEnv.localeRev)
            textFormat: Text.PlainText
            font: Style.mts(17, 700)
            color: ViewEnv.tokens.text
        }
        PressScale {
            objectName: "folderEditorSave"
            accessibleName: ViewEnv.tr("Сохранить", ViewEnv.localeRev)
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            pressedScale: 0.94
            onTapped: editorModel.save(nameField.text)
            Rectangle {
                width: 44
                height: 44
                radius: 22
                color: ViewEnv.tokens.accent
                SvgIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    size: 20
                    path: "M20 6 9 17l-5-5"
                    strokeWidth: 2.6
                    color: "white"
                }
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
        id: flick
        visible: editorModel.exists
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: (editorModel.pickerOpen ? picker.implicitHeight : main.implicitHeight) + 40
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: main
            visible: !editorModel.pickerOpen
            x: 14
            y: 16
            width: flick.width - 28
            spacing: 10

            Text {
                text: ViewEnv.tr("НАЗВАНИЕ ПАПКИ", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.mts(12, 700, 0.5)
                color: ViewEnv.tokens.dim
            }
            Rectangle {
                width: parent.width
                height: 52
                radius: 16
                color: MobileTokens.mInputBg(ViewEnv.tokens)
                border.width: 1
                border.color: ViewEnv.tokens.accent
                TextInput {
                    id: nameField
                    objectName: "folderNameField"
                    x: 14
                    width: parent.width - x - emojiButton.width - 16
                    height: parent.height
                    verticalAlignment: TextInput.AlignVCenter
                    clip: true
                    font: Style.mts(16, 500)
                    color: ViewEnv.tokens.text
                    Component.onCompleted: text = editorModel.name
                    onTextEdited: editorModel.editName(text)
                }
                PressScale {
                    id: emojiButton
                    objectName: "folderEmojiButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 9
                    anchors.verticalCenter: parent.verticalCenter
                    width: 34
                    height: 34
                    pressedScale: 0.94
                    onTapped: editorModel.toggleEmojiGrid()
                    Rectangle {
                        width: 34
                        height: 34
                        radius: 10
                        color: ViewEnv.tokens.hover
                        Text {
                            anchors.centerIn: parent
                            text: editorModel.emoji
                            textFormat: Text.PlainText
                            font.pixelSize: 18
                        }
                    }
                }
            }
            MGlass {
                visible: editorModel.emojiOpen
                width: parent.width
                height: visible ? grid.height + 20 : 0
                radius: 16
                fill: MobileTokens.mCardBg(ViewEnv.tokens)
                borderColor: ViewEnv.tokens.border
                Flow {
                    id: grid
                    x: 10
                    y: 10
                    width: parent.width - 20
                    spacing: 4
                    Repeater {
                        model: editorModel.emojiGrid
                        delegate: PressScale {
                            id: cell
                            required property string modelData
                            objectName: "folderEmoji_" + modelData
                            width: 38
                            height: 38
                            pressedScale: 0.94
                            onTapped: editorModel.pickEmoji(modelData)
                            Rectangle {
                                width: 38
                                height: 38
                                radius: 10
                                color: cell.modelData === editorModel.emoji ? MobileTokens.mAccentSoft(ViewEnv.tokens) : "transparent"
                                Text {
                                    anchors.centerIn: parent
                                    text: cell.modelData
                                    textFormat: Text.PlainText
                                    font.pixelSize: 20
                                }
                            }
                        }
                    }
                }
            }

            MobileFolderEditorCard {
                label: ViewEnv.tr("ВКЛЮЧЁННЫЕ ЧАТЫ", ViewEnv.localeRev)
                addLabel: ViewEnv.tr("Добавить чаты", ViewEnv.localeRev)
                addName: "folderAddIncluded"
                rows: editorModel.included
                onAdd: editorModel.openPicker(false)
                onRemoved: (id) => editorModel.removeIncluded(id)
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: ViewEnv.tr("Чаты и типы чатов, которые показываются в папке.", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.mts(12.5)
                color: ViewEnv.tokens.dim
            }
            MobileFolderEditorCard {
                label: ViewEnv.tr("ИСКЛЮЧЁННЫЕ ЧАТЫ", ViewEnv.localeRev)
                addLabel: ViewEnv.tr("Добавить чаты-исключения", ViewEnv.localeRev)
                addName: "folderAddExcluded"
                rows: editorModel.excluded
                onAdd: editorModel.openPicker(true)
                onRemoved: (id) => editorModel.removeExcluded(id)
            }
        }

        Loader {
            id: picker
            // A new visit starts with an empty search field.
            active: editorModel.pickerOpen
            x: 14
            y: 16
            width: flick.width - 28
            sourceComponent: MobileFolderEditorPicker {
                editor: editorModel
            }
        }
    }
}
