import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin

// Creates a group or a channel ("channel" dialog name): a name, an optional description and the first
// members. One request at a time; a refusal keeps everything typed.
Rectangle {
    id: root
    readonly property var app: AppEnv.appState
    readonly property bool channel: app !== null && app.nav.modal === "channel"
    property alias form: creator

    color: ViewEnv.tokens.scrim

    NewChatForm {
        id: creator
        app: root.app
    }
    InputSink { onClicked: root.app.nav.closeModal() }
    Rectangle {
        objectName: "newChatCard"
        // Centred on whole pixels: at a half pixel its button's edges fell a row apart under the two renderers.
        x: Math.round((parent.width - width) / 2)
        y: Math.round((parent.height - height) / 2)
        width: Math.min(440, root.width - 32)
        height: Math.round(Math.min(head.height + body.implicitHeight + 32, root.height - 48))
        radius: 18
        color: ViewEnv.tokens.panel
        clip: true
        MouseArea { anchors.fill: parent } // taps inside stay inside
        Item {
            id: head
            width: parent.width
            height: 56
            HoverButton {
                objectName: "newChatClose"
                accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 10
                hoverColor: ViewEnv.tokens.hover
                onTapped: root.app.nav.closeModal()
                SvgIcon {
                    path: "M18 6 6 18M6 6l12 12"
                    size: 16
                    strokeWidth: 2
                    color: ViewEnv.tokens.dim
                }
            }
            Text {
                x: 50
                anchors.verticalCenter: parent.verticalCenter
                text: root.channel ? ViewEnv.tr("Новый канал", ViewEnv.localeRev) : ViewEnv.tr("Новая группа", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(17, 700)
                color: ViewEnv.tokens.text
            }
            Rectangle {
                objectName: "createButton"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: Math.ceil(createLabel.implicitWidth + 28)
                height: 32
                radius: 16
                color: ViewEnv.tokens.accent
                opacity: creator.busy ? 0.6 : 1
                Text {
                    id: createLabel
                    anchors.centerIn: parent
                    text: ViewEnv.tr("Создать", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(13.5, 600)
                    color: "white"
                }
                ControlArea {
                    anchors.fill: parent
                    onClicked: creator.create(nameField.text, descField.text, picker.chosenIds, root.channel)
                }
            }
        }
        Flickable {
            anchors.top: head.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: body.implicitHeight + 16
            clip: true
            Column {
                id: body
                x: 16
                width: parent.width - 32
                spacing: 10
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 86
                    height: 86
                    radius: 43
                    color: ViewEnv.tokens.accentSoft
                    SvgIcon {
                        anchors.centerIn: parent
                        path: root.channel ? "M3 11l18-5v12L3 14v-3zM11.6 16.8a3 3 0 1 1-5.8-1.6"
                                           : "M16 21v-2a4 4 0 0 0-4-4H6a4 4 0 0 0-4 4v2M9 11a4 4 0 1 0 0-8 4 4 0 0 0 0 8zM19 8v6M22 11h-6"
                        size: 36
                        strokeWidth: 2
                        color: ViewEnv.tokens.accentText
                    }
                }
                ModTextField {
                    id: nameField
                    objectName: "newChatName"
                    width: parent.width
                    hint: root.channel ? ViewEnv.tr("Название канала", ViewEnv.localeRev) : ViewEnv.tr("Название группы", ViewEnv.localeRev)
                }
                ModTextField {
                    id: descField
                    objectName: "newChatDescription"
                    width: parent.width
                    minLines: 3
                    hint: ViewEnv.tr("Описание (необязательно)", ViewEnv.localeRev)
                }
                Text {
                    text: root.channel ? ViewEnv.tr("Добавить подписчиков", ViewEnv.localeRev) : ViewEnv.tr("Добавить участников", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(12.5, 600)
                    color: ViewEnv.tokens.dim
                }
                UserMultiPicker {
                    id: picker
                    width: parent.width
                    excludedIds: creator.excludedIds
                }
                Row {
                    objectName: "channelNote"
                    visible: root.channel
                    spacing: 8
                    width: parent.width
                    SvgIcon {
                        path: "M12 22a10 10 0 1 0 0-20 10 10 0 0 0 0 20zM12 16v-4M12 8h.01"
                        size: 16
                        strokeWidth: 2
                        color: ViewEnv.tokens.dim
                    }
                    Text {
                        width: parent.width - 24
                        wrapMode: Text.Wrap
                        text: ViewEnv.tr("В каналах публиковать сообщения могут только администраторы.", ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        font: Style.ts(12)
                        color: ViewEnv.tokens.dim
                    }
                }
            }
        }
    }
}
