import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Guilds

// The roles section: the roles highest first with "Создать роль", and the selected role's name, colour and
// permission switches; every change is saved at once.
Item {
    id: root
    property GuildSettingsModel settings: GuildSettingsModel { app: AppEnv.appState }
    readonly property var role: settings.selectedRole
    readonly property bool hasRole: role.id !== undefined

    Column {
        id: list
        width: 240
        height: parent.height
        HoverButton {
            objectName: "createRole"
            visible: root.settings.canManageRoles
            width: parent.width
            height: visible ? 40 : 0
            padding: 0
            hoverColor: ViewEnv.tokens.hover
            onTapped: root.settings.createRole()
            Text {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "+  " + ViewEnv.tr("Создать роль", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(13.5, 600)
                color: ViewEnv.tokens.accentText
            }
        }
        ListView {
            width: parent.width
            height: parent.height - y
            clip: true
            model: root.settings.roles
            delegate: HoverButton {
                required property var modelData
                objectName: "role_" + modelData.id
                width: ListView.view.width - 12
                x: 6
                height: 38
                radius: 10
                padding: 0
                hoverColor: ViewEnv.tokens.hover
                onTapped: root.settings.selectRole(modelData.id)
                Rectangle { anchors.fill: parent; radius: 10; color: modelData.selected ? ViewEnv.tokens.hover : "transparent" }
                Rectangle {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    radius: 5
                    color: modelData.color !== undefined ? modelData.color : (modelData.hasColor ? ViewEnv.tokens.dim : ViewEnv.tokens.faint)
                }
                Text {
                    x: 28
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 36
                    elide: Text.ElideRight
                    text: modelData.name
                    textFormat: Text.PlainText
                    font: Style.ts(14, modelData.selected ? 600 : 400)
                    color: modelData.color !== undefined ? modelData.color : (modelData.hasColor ? ViewEnv.tokens.dim : ViewEnv.tokens.text)
                }
            }
        }
    }
    Rectangle { x: list.width; width: 1; height: parent.height; color: ViewEnv.tokens.border }
    Text {
        objectName: "pickRole"
        visible: !root.hasRole
        x: list.width + 24
        y: 24
        text: ViewEnv.tr("Выберите роль", ViewEnv.localeRev)
        textFormat: Text.PlainText
        font: Style.ts(14)
        color: ViewEnv.tokens.dim
    }
    Flickable {
        visible: root.hasRole
        x: list.width + 1
        width: parent.width - x
        height: parent.height
        contentHeight: detail.implicitHeight + 24
        clip: true
        Column {
            id: detail
            x: 20
            y: 16
            width: parent.width - 40
            spacing: 10
            Text {
                text: root.role.name || ""
                textFormat: Text.PlainText
                font: Style.ts(17, 700)
                color: ViewEnv.tokens.text
            }
            Column {
                visible: root.hasRole && !root.role.everyone
                width: parent.width
                spacing: 8
                Caption { text: ViewEnv.tr("Название", ViewEnv.localeRev) }
                NameField {
                    objectName: "roleName"
                    width: parent.width
                    maxLength: TextLimits.name
                    enabled: root.settings.canManageRoles
                    text: root.role.name || ""
                    onAccepted: root.settings.renameRole(text)
                    onFocusLost: root.settings.renameRole(text)
                }
                Caption { text: ViewEnv.tr("Цвет", ViewEnv.localeRev) }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: root.settings.colorChoices()
                        Rectangle {
                            required property string modelData
                            required property int index
                            width: 28
                            height: 28
                            radius: 14
                            color: modelData === "" ? ViewEnv.tokens.cardBg : modelData
                            border.width: root.role.colorText === modelData ? 2 : 1
                            border.color: root.role.colorText === modelData ? ViewEnv.tokens.text : ViewEnv.tokens.border
                            ControlArea {
                                anchors.fill: parent
                                accessibleRole: Accessible.RadioButton
                                accessibleName: ViewEnv.tr("Цвет", ViewEnv.localeRev) + " " + (parent.index + 1)
                                checked: root.role.colorText === parent.modelData
                                onClicked: root.settings.setRoleColor(parent.modelData)
                            }
                        }
                    }
                }
            }
            Caption { text: ViewEnv.tr("Права", ViewEnv.localeRev) }
            Repeater {
                model: root.settings.permissionRows
                Column {
                    required property var modelData
                    width: detail.width
                    spacing: 4
                    Caption { visible: modelData.group !== ""; text: modelData.group }
                    Item {
                        objectName: "perm_" + modelData.bit
                        width: parent.width
                        height: Math.max(36, texts.implicitHeight + 8)
                        Column {
                            id: texts
                            width: parent.width - 56
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: modelData.title
                                textFormat: Text.PlainText
                                font: Style.ts(14)
                                color: ViewEnv.tokens.text
                            }
                            Text {
                                visible: modelData.hint !== ""
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: modelData.hint
                                textFormat: Text.PlainText
                                font: Style.ts(12)
                                color: ViewEnv.tokens.dim
                            }
                        }
                        Rectangle {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: 40
                            height: 23
                            radius: 12
                            opacity: root.settings.canManageRoles ? 1 : 0.5
                            color: modelData.on ? ViewEnv.tokens.accent : ViewEnv.tokens.border
                            Rectangle {
                                width: 17
                                height: 17
                                radius: 8.5
                                y: 3
                                x: modelData.on ? parent.width - width - 3 : 3
                                color: "white"
                                Behavior on x { NumberAnimation { duration: 150 } }
                            }
                        }
                        ControlArea {
                            anchors.fill: parent
                            accessibleRole: Accessible.CheckBox
                            accessibleName: modelData.title
                            checked: modelData.on
                            onClicked: root.settings.togglePermission(modelData.bit)
                        }
                    }
                }
            }
            Text {
                objectName: "deleteRole"
                visible: root.hasRole && !root.role.everyone && root.settings.canManageRoles
                text: ViewEnv.tr("Удалить роль", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(13.5, 600)
                color: "#E5484D"
                ControlArea { anchors.fill: parent; onClicked: root.settings.deleteRole() }
            }
        }
    }
}
