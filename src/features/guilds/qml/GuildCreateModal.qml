import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Guilds

// Create a guild from a template, or join one by its invite link or public tag.
Rectangle {
    id: root
    readonly property var app: AppEnv.appState
    property alias form: form
    color: ViewEnv.tokens.scrim

    GuildCreateForm {
        id: form
        app: root.app
    }
    InputSink { onClicked: root.app.guilds.closeCreate() }
    GlassPanel {
        objectName: "guildCreatePanel"
        anchors.centerIn: parent
        width: 440
        height: body.implicitHeight + 48
        fill: ViewEnv.tokens.panelStrong
        borderColor: ViewEnv.tokens.border
        radius: 22
        MouseArea { anchors.fill: parent }
        Column {
            id: body
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 12
            Text {
                text: ViewEnv.tr("Создать сервер", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(19, 700)
                color: ViewEnv.tokens.text
            }
            Text {
                text: ViewEnv.tr("Сервер — это дом для вас и ваших друзей", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(13)
                color: ViewEnv.tokens.dim
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4
                Repeater {
                    model: [false, true]
                    HoverButton {
                        required property bool modelData
                        objectName: modelData ? "segmentJoin" : "segmentCreate"
                        height: 32
                        width: label.implicitWidth + 24
                        radius: 10
                        padding: 0
                        onTapped: form.joinMode = modelData
                        Rectangle { anchors.fill: parent; radius: 10; color: form.joinMode === modelData ? ViewEnv.tokens.accentSoft : "transparent" }
                        Text {
                            id: label
                            anchors.centerIn: parent
                            text: modelData ? ViewEnv.tr("Войти по приглашению", ViewEnv.localeRev)
                                                   : ViewEnv.tr("Создать", ViewEnv.localeRev)
                            textFormat: Text.PlainText
                            font: Style.ts(13, 600)
                            color: form.joinMode === modelData ? ViewEnv.tokens.accentText : ViewEnv.tokens.dim
                        }
                    }
                }
            }
            Column {
                visible: !form.joinMode
                width: parent.width
                spacing: 8
                Caption { text: ViewEnv.tr("Название", ViewEnv.localeRev) }
                NameField {
                    objectName: "guildName"
                    width: parent.width
                    maxLength: TextLimits.name
                    hint: ViewEnv.tr("Название сервера", ViewEnv.localeRev)
                    onTextChanged: form.name = text
                }
                Caption { text: ViewEnv.tr("Шаблон", ViewEnv.localeRev) }
                Grid {
                    columns: 2
                    spacing: 8
                    Repeater {
                        model: form.templates()
                        HoverButton {
                            id: card
                            required property var modelData
                            readonly property bool chosen: form.templateKey === modelData.key
                            objectName: "template_" + modelData.key
                            width: (body.width - 8) / 2
                            height: 56
                            radius: 12
                            padding: 0
                            onTapped: form.templateKey = modelData.key
                            Rectangle {
                                anchors.fill: parent
                                radius: 12
                                color: card.chosen ? ViewEnv.tokens.accentSoft : "transparent"
                                border.width: 1
                                border.color: card.chosen ? ViewEnv.tokens.accentBord : ViewEnv.tokens.border
                                Column {
                                    x: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    Text {
                                        text: modelData.title
                                        textFormat: Text.PlainText
                                        font: Style.ts(13.5, 600)
                                        color: card.chosen ? ViewEnv.tokens.accentText : ViewEnv.tokens.text
                                    }
                                    Text {
                                        text: modelData.subtitle
                                        textFormat: Text.PlainText
                                        font: Style.ts(11.5)
                                        color: ViewEnv.tokens.dim
                                    }
                                }
                            }
                        }
                    }
                }
                CtaButton {
                    objectName: "createGuildButton"
                    width: parent.width
                    text: form.busy ? ViewEnv.tr("Создание…", ViewEnv.localeRev) : ViewEnv.tr("Создать сервер", ViewEnv.localeRev)
                    onTapped: if (!form.busy) form.create()
                }
            }
            Column {
                visible: form.joinMode
                width: parent.width
                spacing: 8
                Caption { text: ViewEnv.tr("Ссылка-приглашение", ViewEnv.localeRev) }
                NameField {
                    objectName: "inviteField"
                    width: parent.width
                    hint: "zelmor.chat/xxxx"
                    onTextChanged: form.invite = text
                }
                Text {
                    objectName: "inviteInvalid"
                    visible: form.invalid
                    text: ViewEnv.tr("Ссылка недействительна", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(12.5)
                    color: "#E5484D"
                }
                Row {
                    objectName: "invitePreview"
                    visible: form.preview.name !== undefined
                    spacing: 10
                    GradAvatar {
                        diameter: 40
                        photo: form.preview.iconUrl || ""
                        initials: GuildLook.initials(form.preview.name || "")
                        gradient: GuildLook.gradient(form.preview.name || "")
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            text: form.preview.name || ""
                            textFormat: Text.PlainText
                            font: Style.ts(14, 600)
                            color: ViewEnv.tokens.text
                        }
                        Text {
                            text: ViewEnv.tr("Сервер", ViewEnv.localeRev) + " · " + (form.preview.memberCount || 0) + " "
                                  + ViewEnv.tr("участн.", ViewEnv.localeRev)
                            textFormat: Text.PlainText
                            font: Style.ts(12)
                            color: ViewEnv.tokens.dim
                        }
                    }
                }
                CtaButton {
                    objectName: "joinGuildButton"
                    width: parent.width
                    text: form.joinLabel
                    onTapped: if (!form.busy) form.proceed()
                }
            }
        }
    }
}
