import QtQuick
import QtQuick.Dialogs
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin

// A group's or channel's photo, name, description and type (private, or public with a tag checked as it is
// typed). The name is saved before the tag; a refused tag keeps the page open with everything typed.
Item {
    id: root
    property string chatId: ""
    property bool makePublic: false
    property bool ready: false
    readonly property var form: chat.editInfo

    implicitWidth: 420
    implicitHeight: 640

    AdminChatModel {
        id: chat
        app: AppEnv.appState
        chatId: root.chatId
    }
    Component.onCompleted: {
        nameField.text = chat.name
        descField.text = chat.description
        tagField.text = chat.username
        makePublic = chat.username !== ""
        ready = true
    }
    FileDialog {
        id: picker
        currentFolder: PickerFolder.folder
        nameFilters: ["Images (*.png *.jpg *.jpeg *.webp *.gif)"]
        onAccepted: { PickerFolder.remember(selectedFile); chat.setPhotoFromFile(selectedFile) }
    }

    BackHeader {
        id: header
        width: parent.width
        title: ViewEnv.tr("Редактировать", ViewEnv.localeRev)
        onBack: chat.setPage("info")
    }
    Flickable {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: body.implicitHeight + 32
        clip: true
        Column {
            id: body
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8
            Item {
                width: parent.width
                height: 84
                GradAvatar {
                    id: avatar
                    anchors.horizontalCenter: parent.horizontalCenter
                    diameter: 84
                    gradient: chat.gradient
                    initials: chat.initials
                    photo: chat.photo
                    Rectangle {
                        objectName: "photoBadge"
                        x: parent.width - 26
                        y: parent.height - 26
                        width: 26
                        height: 26
                        radius: 13
                        color: ViewEnv.tokens.accent
                        border.width: 1.5
                        border.color: "white"
                        SvgIcon {
                            anchors.centerIn: parent
                            path: "M23 19a2 2 0 0 1-2 2H3a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h4l2-3h6l2 3h4a2 2 0 0 1 2 2zM12 17a4 4 0 1 0 0-8 4 4 0 0 0 0 8z"
                            size: 14
                            strokeWidth: 2
                            color: "white"
                        }
                        MouseArea { anchors.fill: parent; onClicked: picker.open() }
                    }
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: ViewEnv.tr("Изменить фото", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(13, 600)
                color: ViewEnv.tokens.accentText
                MouseArea { anchors.fill: parent; onClicked: picker.open() }
            }
            Text {
                text: chat.channel ? ViewEnv.tr("Название канала", ViewEnv.localeRev) : ViewEnv.tr("Название группы", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(12.5)
                color: ViewEnv.tokens.dim
            }
            ModTextField {
                id: nameField
                objectName: "nameField"
                width: parent.width
                maxLength: TextLimits.name
                hint: ViewEnv.tr("Название", ViewEnv.localeRev)
            }
            Text {
                text: ViewEnv.tr("Описание", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(12.5)
                color: ViewEnv.tokens.dim
            }
            ModTextField {
                id: descField
                objectName: "descriptionField"
                width: parent.width
                maxLength: TextLimits.description
                minLines: 3
                hint: ViewEnv.tr("Описание (необязательно)", ViewEnv.localeRev)
            }
            Text {
                text: ViewEnv.tr("Тип", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(12.5)
                color: ViewEnv.tokens.dim
            }
            Repeater {
                model: [false, true]
                delegate: Item {
                    id: typeRow
                    required property bool modelData
                    readonly property bool picked: root.makePublic === modelData
                    objectName: modelData ? "typePublic" : "typePrivate"
                    width: body.width
                    height: 52
                    Rectangle {
                        y: 4
                        width: 18
                        height: 18
                        radius: 9
                        color: "transparent"
                        border.width: 2
                        border.color: typeRow.picked ? ViewEnv.tokens.accent : ViewEnv.tokens.borderHi
                        Rectangle {
                            anchors.centerIn: parent
                            visible: typeRow.picked
                            width: 8
                            height: 8
                            radius: 4
                            color: ViewEnv.tokens.accent
                        }
                    }
                    Column {
                        x: 30
                        width: parent.width - 30
                        Text {
                            text: typeRow.modelData
                                ? (chat.channel ? ViewEnv.tr("Публичный канал", ViewEnv.localeRev) : ViewEnv.tr("Публичная группа", ViewEnv.localeRev))
                                : (chat.channel ? ViewEnv.tr("Частный канал", ViewEnv.localeRev) : ViewEnv.tr("Частная группа", ViewEnv.localeRev))
                            textFormat: Text.PlainText
                            font: Style.ts(14)
                            color: ViewEnv.tokens.text
                        }
                        Text {
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: typeRow.modelData ? ViewEnv.tr("Есть публичный тег; найти чат может каждый.", ViewEnv.localeRev)
                                                    : ViewEnv.tr("Вступить можно только по приглашению.", ViewEnv.localeRev)
                            textFormat: Text.PlainText
                            font: Style.ts(12)
                            color: ViewEnv.tokens.dim
                        }
                    }
                    MouseArea { anchors.fill: parent; onClicked: root.makePublic = typeRow.modelData }
                }
            }
            Column {
                visible: root.makePublic
                width: parent.width
                spacing: 6
                Text {
                    text: ViewEnv.tr("Публичный тег", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(12.5)
                    color: ViewEnv.tokens.dim
                }
                ModTextField {
                    id: tagField
                    objectName: "tagField"
                    width: parent.width
                    maxLength: TextLimits.username
                    prefix: "@"
                    hint: "tag"
                    onTextChanged: if (root.ready && root.form) root.form.tagChanged(text)
                }
                Text {
                    objectName: "tagStatus"
                    readonly property string status: root.form ? root.form.tagStatus : "idle"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: status === "checking" ? ViewEnv.tr("Проверяем…", ViewEnv.localeRev)
                        : status === "taken" ? ViewEnv.tr("Тег уже занят", ViewEnv.localeRev)
                        : status === "free" ? ViewEnv.tr("Тег свободен", ViewEnv.localeRev)
                        : ViewEnv.tr("От 3 символов: строчная латиница, цифры и подчёркивания.", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(12)
                    color: status === "checking" ? ViewEnv.tokens.dim
                        : status === "taken" || status === "invalid" ? "#FF5C7A"
                        : status === "free" ? "#3DDC97" : ViewEnv.tokens.faint
                }
                Text {
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: ViewEnv.tr("Тег общий для пользователей, групп и каналов: занятый кем-то тег недоступен остальным.", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(12)
                    color: ViewEnv.tokens.faint
                }
            }
            Item { width: 1; height: 6 }
            PrimaryButton {
                objectName: "saveInfo"
                width: parent.width
                dimmed: root.form !== null && root.form.saving
                label: ViewEnv.tr("Сохранить", ViewEnv.localeRev)
                onTapped: chat.saveInfo(nameField.text, descField.text, root.makePublic, tagField.text)
            }
        }
    }
}
