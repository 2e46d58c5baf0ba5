import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Guilds

// The guild layers over the whole window: the create/join dialog while it is open, the settings screen, and
// the small dialogs the guild views ask for. Each opening starts from a fresh dialog.
Item {
    id: root
    readonly property var app: AppEnv.appState
    property string dialog: "" // "channel", "category", "invite" or "delete"
    property var args: ({})

    function open(kind, values) {
        root.args = values
        root.dialog = kind
    }

    Connections {
        target: GuildLook
        function onCreateChannelRequested(guildId, categoryId) { root.open("channel", {guildId: guildId, parentId: categoryId}) }
        function onCreateCategoryRequested(guildId) { root.open("category", {guildId: guildId}) }
        function onInviteRequested(guildId, guildName, guildTag) {
            root.open("invite", {guildId: guildId, guildName: guildName, guildTag: guildTag})
        }
        function onDeleteChannelRequested(guildId, channelId, channelName) {
            root.open("delete", {guildId: guildId, channelId: channelId, channelName: channelName})
        }
    }
    Loader {
        objectName: "guildCreateLayer"
        anchors.fill: parent
        active: root.app ? root.app.guilds.createOpen : false
        source: "GuildCreateModal.qml"
    }
    Loader {
        objectName: "guildSettingsLayer"
        anchors.fill: parent
        active: root.app ? root.app.guilds.settingsGuildId !== "" : false
        source: "GuildSettingsScreen.qml"
    }
    Loader {
        objectName: "guildDialogLayer"
        anchors.fill: parent
        active: root.dialog !== ""
        sourceComponent: root.dialog === "invite" ? inviteDialog : (root.dialog === "delete" ? deleteDialog : namePrompt)
    }
    Component {
        id: namePrompt
        DialogFrame {
            id: frame
            objectName: "namePrompt"
            panelWidth: 380
            onDismissed: root.dialog = ""
            property string kind: "text"
            GuildDialogForm {
                id: form
                app: root.app
                onDone: root.dialog = ""
            }
            Text {
                text: root.dialog === "category" ? ViewEnv.tr("Создать категорию", ViewEnv.localeRev)
                                                 : ViewEnv.tr("Создать канал", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(17, 700)
                color: ViewEnv.tokens.text
            }
            NameField {
                id: nameField
                objectName: "promptName"
                width: frame.contentWidth
                hint: ViewEnv.tr("Название", ViewEnv.localeRev)
            }
            Row {
                visible: root.dialog === "channel"
                spacing: 6
                Repeater {
                    model: [["text", "Текстовый"], ["voice", "Голосовой"], ["news", "Анонсы"]]
                    HoverButton {
                        required property var modelData
                        objectName: "kind_" + modelData[0]
                        width: (frame.contentWidth - 12) / 3
                        height: 34
                        radius: 10
                        padding: 0
                        onTapped: frame.kind = modelData[0]
                        Rectangle {
                            anchors.fill: parent
                            radius: 10
                            color: frame.kind === modelData[0] ? ViewEnv.tokens.accentSoft : ViewEnv.tokens.cardBg
                        }
                        Text {
                            anchors.centerIn: parent
                            text: ViewEnv.tr(modelData[1], ViewEnv.localeRev)
                            textFormat: Text.PlainText
                            font: Style.ts(12.5, 600)
                            color: frame.kind === modelData[0] ? ViewEnv.tokens.accentText : ViewEnv.tokens.dim
                        }
                    }
                }
            }
            CtaButton {
                objectName: "promptCreate"
                width: frame.contentWidth
                height: 40
                text: ViewEnv.tr("Создать", ViewEnv.localeRev)
                onTapped: form.submit(root.dialog, root.args.guildId || "", root.args.parentId || "", nameField.text, frame.kind)
            }
        }
    }
    Component {
        id: inviteDialog
        DialogFrame {
            id: frame
            objectName: "inviteDialog"
            panelWidth: 420
            onDismissed: root.dialog = ""
            GuildDialogForm {
                id: form
                app: root.app
                Component.onCompleted: ensureInvite(root.args.guildId || "")
            }
            Text {
                width: frame.contentWidth
                elide: Text.ElideRight
                text: ViewEnv.tr("Пригласить на", ViewEnv.localeRev) + " «" + (root.args.guildName || "") + "»"
                textFormat: Text.PlainText
                font: Style.ts(17, 700)
                color: ViewEnv.tokens.text
            }
            Text {
                text: ViewEnv.tr("Ссылка действует бессрочно", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(13)
                color: ViewEnv.tokens.dim
            }
            Row {
                spacing: 8
                Rectangle {
                    width: frame.contentWidth - copyButton.width - 8
                    height: 42
                    radius: 12
                    color: ViewEnv.tokens.fieldBg
                    Text {
                        objectName: "inviteLink"
                        x: 12
                        width: parent.width - 24
                        anchors.verticalCenter: parent.verticalCenter
                        elide: Text.ElideRight
                        text: form.linkText
                        textFormat: Text.PlainText
                        font: Style.ts(13.5)
                        color: form.failed ? "#E5484D" : ViewEnv.tokens.dim
                    }
                }
                CtaButton {
                    id: copyButton
                    objectName: "inviteCopy"
                    width: 130
                    height: 42
                    text: form.copied ? ViewEnv.tr("Скопировано ✓", ViewEnv.localeRev) : ViewEnv.tr("Копировать", ViewEnv.localeRev)
                    onTapped: form.copy()
                }
            }
            // A public guild is open to anyone by its tag.
            Rectangle {
                objectName: "inviteTagDivider"
                visible: (root.args.guildTag || "") !== ""
                width: frame.contentWidth
                height: 1
                color: ViewEnv.tokens.border
            }
            Row {
                objectName: "inviteTagLine"
                visible: (root.args.guildTag || "") !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: tagSpace.advanceWidth(" ")
                FontMetrics {
                    id: tagSpace
                    font: Style.ts(12.5)
                }
                Text {
                    text: ViewEnv.tr("Сервер публичный — можно войти по тегу", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(12.5)
                    color: ViewEnv.tokens.dim
                }
                Text {
                    objectName: "inviteTag"
                    text: "@" + (root.args.guildTag || "")
                    textFormat: Text.PlainText
                    font: Style.ts(12.5, 600)
                    color: ViewEnv.tokens.accentText
                }
            }
        }
    }
    Component {
        id: deleteDialog
        DialogFrame {
            id: frame
            objectName: "deleteChannelDialog"
            panelWidth: 380
            onDismissed: root.dialog = ""
            GuildDialogForm {
                id: form
                app: root.app
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: ViewEnv.tr("Удалить канал", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(17, 700)
                color: ViewEnv.tokens.text
            }
            Text {
                objectName: "deleteSentence"
                width: frame.contentWidth
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                text: ViewEnv.localeRev >= 0 ? form.deleteSentence(root.args.channelName || "") : ""
                textFormat: Text.PlainText
                font: Style.ts(13.5)
                color: ViewEnv.tokens.dim
            }
            CtaButton {
                objectName: "deleteConfirm"
                width: frame.contentWidth
                height: 40
                fill: "#E5484D"
                text: ViewEnv.tr("Удалить", ViewEnv.localeRev)
                onTapped: {
                    const guildId = root.args.guildId || ""
                    const channelId = root.args.channelId || ""
                    root.dialog = ""
                    form.deleteChannel(guildId, channelId)
                }
            }
        }
    }
}
