import QtQuick
import QtQuick.Dialogs
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Guilds

// The guild settings over the whole window: a centred panel with its navigation from 1000 px on, the whole
// window with section chips below that. Sections: roles, bans, audit log.
Item {
    id: root
    readonly property var app: AppEnv.appState
    readonly property bool wide: settings.wide(width)
    objectName: "guildSettingsScreen"

    GuildSettingsModel {
        id: settings
        app: root.app
    }
    GuildIconPick {
        id: iconPick
        app: root.app
    }
    FileDialog {
        id: iconDialog
        currentFolder: PickerFolder.folder
        nameFilters: [ViewEnv.tr("Изображения", ViewEnv.localeRev) + " (*.jpg *.jpeg *.png *.gif *.webp)"]
        fileMode: FileDialog.OpenFile
        onAccepted: { PickerFolder.remember(selectedFile); iconPick.pick(settings.guildId, selectedFile.toString()) }
    }
    Rectangle {
        anchors.fill: parent
        color: ViewEnv.tokens.scrim
        InputSink { screen: root; onClicked: settings.close() }
    }
    GlassPanel {
        id: panel
        objectName: root.wide ? "settingsWide" : "settingsNarrow"
        anchors.centerIn: parent
        width: root.wide ? 880 : root.width
        height: root.wide ? 620 : root.height
        fill: ViewEnv.tokens.panelStrong
        borderColor: ViewEnv.tokens.border
        radius: root.wide ? 22 : 0
        clip: true
        // A press on the panel's empty parts ends the typing in its fields (the tag is saved as it loses focus).
        MouseArea { anchors.fill: parent; onPressed: forceActiveFocus() }
        Column {
            id: nav
            visible: root.wide
            width: root.wide ? 220 : 0
            height: parent.height
            padding: 12
            spacing: 4
            Text {
                width: nav.width - 24
                elide: Text.ElideRight
                text: settings.guildName
                textFormat: Text.PlainText
                font: Style.ts(13, 700)
                color: ViewEnv.tokens.text
            }
            Text {
                objectName: "changeIconWide"
                visible: settings.canManageGuild
                text: ViewEnv.tr("Сменить иконку", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(12, 600)
                color: ViewEnv.tokens.accentText
                ControlArea { anchors.fill: parent; onClicked: iconDialog.open() }
            }
            Column {
                visible: settings.canManageGuild
                width: nav.width - 24
                spacing: 4
                Caption { text: ViewEnv.tr("@тег сервера", ViewEnv.localeRev) }
                NameField {
                    id: tagField
                    objectName: "guildTag"
                    width: parent.width
                    height: 34
                    radius: 10
                    prefix: "@"
                    maxLength: settings.tagMaxLength
                    // The guild's stored tag, again whenever it changes (a save's refresh shows the stored form).
                    Component.onCompleted: text = settings.guildTag
                    Connections {
                        target: settings
                        function onGuildTagChanged() { tagField.text = settings.guildTag }
                    }
                    onEdited: settings.tagEdited(text)
                    onAccepted: settings.saveTag(text)
                    onFocusLost: settings.saveTag(text)
                    // Tab and Shift+Tab leave the field, which saves it.
                    Keys.onTabPressed: panel.forceActiveFocus(Qt.TabFocusReason)
                    Keys.onBacktabPressed: panel.forceActiveFocus(Qt.BacktabFocusReason)
                }
                Text {
                    objectName: "guildTagError"
                    width: parent.width
                    wrapMode: Text.Wrap
                    visible: settings.tagError !== ""
                    text: settings.tagError
                    textFormat: Text.PlainText
                    font: Style.ts(11)
                    color: "#E5484D"
                }
            }
            Caption { text: ViewEnv.tr("Настройки сервера", ViewEnv.localeRev) }
            Repeater {
                model: [["roles", "Роли", true], ["bans", "Баны", settings.showBans], ["audit", "Журнал аудита", settings.showAudit]]
                MenuRow {
                    required property var modelData
                    objectName: "nav_" + modelData[0]
                    visible: modelData[2]
                    width: nav.width - 24
                    text: ViewEnv.tr(modelData[1], ViewEnv.localeRev)
                    color: settings.section === modelData[0] ? ViewEnv.tokens.text : ViewEnv.tokens.dim
                    onTapped: settings.setSection(modelData[0])
                }
            }
        }
        // At the foot of the navigation column, away from the items.
        MenuRow {
            objectName: "settingsDeleteGuild"
            visible: root.wide && settings.owner
            x: nav.padding
            y: parent.height - nav.padding - height
            width: nav.width - 2 * nav.padding
            text: ViewEnv.tr("Удалить сервер", ViewEnv.localeRev)
            color: "#E5484D"
            weight: 600
            onTapped: settings.deleteGuild()
        }
        Rectangle { visible: root.wide; x: nav.width; width: 1; height: parent.height; color: ViewEnv.tokens.border }
        Row {
            id: narrowTop
            visible: !root.wide
            x: 12
            y: 12
            width: parent.width - 24
            height: 34
            spacing: 8
            HoverButton {
                objectName: "settingsClose"
                accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                width: 34
                height: 34
                radius: 10
                onTapped: settings.close()
                SvgIcon { path: "M18 6 6 18M6 6l12 12"; size: 20; strokeWidth: 2; color: ViewEnv.tokens.dim }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: narrowTop.width - 42 - (narrowIcon.visible ? narrowIcon.width + 8 : 0)
                elide: Text.ElideRight
                text: settings.guildName
                textFormat: Text.PlainText
                font: Style.ts(16, 700)
                color: ViewEnv.tokens.text
            }
            Text {
                id: narrowIcon
                objectName: "changeIconNarrow"
                anchors.verticalCenter: parent.verticalCenter
                visible: settings.canManageGuild
                text: ViewEnv.tr("Сменить иконку", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(13, 600)
                color: ViewEnv.tokens.accentText
                ControlArea { anchors.fill: parent; onClicked: iconDialog.open() }
            }
        }
        Flickable {
            visible: !root.wide
            x: 12
            y: narrowTop.y + narrowTop.height + 8
            width: parent.width - 24
            height: 34
            contentWidth: chips.width
            flickableDirection: Flickable.HorizontalFlick
            clip: true
        Row {
            id: chips
            spacing: 6
            Repeater {
                model: [["roles", "Роли", true], ["bans", "Баны", settings.showBans], ["audit", "Журнал аудита", settings.showAudit]]
                HoverButton {
                    required property var modelData
                    objectName: "chip_" + modelData[0]
                    visible: modelData[2]
                    height: 34
                    width: chipText.implicitWidth + 24
                    radius: 12
                    padding: 0
                    onTapped: settings.setSection(modelData[0])
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: settings.section === modelData[0] ? ViewEnv.tokens.hover : ViewEnv.tokens.cardBg
                        border.width: 1
                        border.color: ViewEnv.tokens.border
                    }
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        text: ViewEnv.tr(modelData[1], ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        font: Style.ts(13, 600)
                        color: settings.section === modelData[0] ? ViewEnv.tokens.text : ViewEnv.tokens.dim
                    }
                }
            }
        }
        }
        Item {
            id: body
            x: root.wide ? nav.width + 1 : 0
            y: root.wide ? 0 : narrowTop.y + narrowTop.height + 8 + 34 + 8
            width: parent.width - x
            height: parent.height - y
            Item {
                id: sectionHeader
                width: parent.width
                height: 52
                Text {
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: settings.section === "bans" ? ViewEnv.tr("Баны", ViewEnv.localeRev)
                        : settings.section === "audit" ? ViewEnv.tr("Журнал аудита", ViewEnv.localeRev)
                        : ViewEnv.tr("Роли", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(16, 700)
                    color: ViewEnv.tokens.text
                }
                HoverButton {
                    objectName: "settingsHeaderClose"
                    accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 30
                    height: 30
                    radius: 9
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: settings.close()
                    SvgIcon { path: "M18 6 6 18M6 6l12 12"; size: 14; strokeWidth: 2; color: ViewEnv.tokens.dim }
                }
                Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: ViewEnv.tokens.border }
            }
            Loader {
                y: sectionHeader.height
                width: parent.width
                height: parent.height - y
                sourceComponent: settings.section === "bans" ? bansView : (settings.section === "audit" ? auditView : rolesView)
            }
        }
    }
    Component {
        id: rolesView
        RoleEditor { settings: settings }
    }
    Component {
        id: bansView
        Item {
            Text {
                anchors.centerIn: parent
                visible: settings.listLoading || settings.bans.length === 0
                text: settings.listLoading ? ViewEnv.tr("Загрузка…", ViewEnv.localeRev) : ViewEnv.tr("Никто не забанен", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(13)
                color: ViewEnv.tokens.dim
            }
            ListView {
                anchors.fill: parent
                anchors.margins: 12
                visible: !settings.listLoading
                spacing: 6
                clip: true
                model: settings.bans
                delegate: Rectangle {
                    required property var modelData
                    width: ListView.view.width
                    height: 52
                    radius: 12
                    color: ViewEnv.tokens.cardBg
                    GradAvatar {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        diameter: 32
                        photo: modelData.avatarUrl
                        initials: GuildLook.initials(modelData.name || "?")
                        gradient: GuildLook.gradient(modelData.name || "?")
                    }
                    Text {
                        x: 52
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 160
                        elide: Text.ElideRight
                        text: modelData.name
                        textFormat: Text.PlainText
                        font: Style.ts(14, 600)
                        color: ViewEnv.tokens.text
                    }
                    HoverButton {
                        objectName: "unban_" + modelData.userId
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: 96
                        height: 30
                        radius: 9
                        padding: 0
                        onTapped: settings.unban(modelData.userId)
                        Rectangle { anchors.fill: parent; radius: 9; color: ViewEnv.tokens.hover }
                        Text {
                            anchors.centerIn: parent
                            text: ViewEnv.tr("Разбанить", ViewEnv.localeRev)
                            textFormat: Text.PlainText
                            font: Style.ts(12.5, 600)
                            color: ViewEnv.tokens.accentText
                        }
                    }
                }
            }
        }
    }
    Component {
        id: auditView
        Item {
            Text {
                anchors.centerIn: parent
                visible: settings.listLoading || settings.audit.length === 0
                text: settings.listLoading ? ViewEnv.tr("Загрузка…", ViewEnv.localeRev) : ViewEnv.tr("Пусто", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(13)
                color: ViewEnv.tokens.dim
            }
            ListView {
                objectName: "auditList"
                anchors.fill: parent
                anchors.margins: 12
                visible: !settings.listLoading
                spacing: 8
                clip: true
                model: settings.audit
                delegate: Row {
                    required property var modelData
                    width: ListView.view.width
                    spacing: 8
                    Rectangle { width: 6; height: 6; radius: 3; y: 7; color: ViewEnv.tokens.faint }
                    Text {
                        width: parent.width - 14
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        font: Style.ts(13.5)
                        color: ViewEnv.tokens.dim
                        text: modelData.actor + " " + modelData.verb + " " + modelData.target + modelData.detail
                    }
                }
            }
        }
    }
}
