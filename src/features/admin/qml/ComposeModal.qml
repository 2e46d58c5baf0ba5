import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin

// "Новое сообщение": find a person by name, e-mail or handle and open the direct chat, or paste an invite
// link and join (one join per press) or open the chat it leads to.
Rectangle {
    id: root
    readonly property var app: AppEnv.appState
    property alias form: compose

    color: ViewEnv.tokens.scrim

    ComposeForm {
        id: compose
        app: root.app
    }
    InputSink { onClicked: root.app.nav.closeModal() }
    Rectangle {
        objectName: "composeCard"
        anchors.centerIn: parent
        width: Math.min(440, root.width - 32)
        height: Math.min(520, root.height - 48)
        radius: 18
        color: ViewEnv.tokens.panel
        clip: true
        MouseArea { anchors.fill: parent } // taps inside stay inside
        Item {
            id: header
            width: parent.width
            height: 56
            Text {
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                text: ViewEnv.tr("Новое сообщение", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(17, 700)
                color: ViewEnv.tokens.text
            }
            HoverButton {
                objectName: "composeClose"
                accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                anchors.right: parent.right
                anchors.rightMargin: 12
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
        }
        Rectangle {
            id: field
            x: 16
            anchors.top: header.bottom
            width: parent.width - 32
            height: 40
            radius: 12
            color: ViewEnv.tokens.inputBg
            SvgIcon {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                path: "M11 19a8 8 0 1 0 0-16 8 8 0 0 0 0 16zM21 21l-4.35-4.35"
                size: 16
                strokeWidth: 2
                color: ViewEnv.tokens.dim
            }
            TextInput {
                id: query
                objectName: "composeQuery"
                x: 36
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 48
                clip: true
                font: Style.ts(14)
                color: ViewEnv.tokens.text
                focus: true
                onTextChanged: compose.query = text
                Component.onCompleted: forceActiveFocus()
            }
        }
        Item {
            id: results
            anchors.top: field.bottom
            anchors.topMargin: 10
            anchors.bottom: parent.bottom
            width: parent.width

            Text {
                objectName: "composeStatus"
                visible: compose.shows !== "results" && compose.shows !== "invite"
                anchors.centerIn: parent
                text: compose.shows === "searching" ? ViewEnv.tr("Поиск...", ViewEnv.localeRev)
                    : compose.shows === "hint" ? ViewEnv.tr("Введите имя или email для поиска", ViewEnv.localeRev)
                    : ViewEnv.tr("Пользователи не найдены", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(13)
                color: ViewEnv.tokens.dim
            }
            ListView {
                anchors.fill: parent
                visible: compose.shows === "results"
                clip: true
                model: compose.users
                delegate: HoverButton {
                    id: userRow
                    required property var modelData
                    objectName: "user_" + modelData.userId
                    x: 8
                    width: ListView.view.width - 16
                    height: 52
                    padding: 0
                    implicitWidth: 100
                    implicitHeight: 40
                    radius: 10
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: compose.openUser(userRow.modelData.userId)
                    GradAvatar {
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        diameter: 40
                        gradient: userRow.modelData.gradient
                        initials: userRow.modelData.initials
                        photo: userRow.modelData.photo
                    }
                    Text {
                        x: 58
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - x - 8
                        text: userRow.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font: Style.ts(14)
                        color: ViewEnv.tokens.text
                    }
                }
            }
            Column {
                objectName: "inviteCard"
                visible: compose.shows === "invite"
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width - 48
                spacing: 8
                Text {
                    visible: compose.inviteFailed || compose.preview.name === undefined
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: compose.inviteFailed ? ViewEnv.tr("Ссылка недействительна", ViewEnv.localeRev)
                                               : ViewEnv.tr("Проверяем…", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(13)
                    color: ViewEnv.tokens.dim
                }
                GradAvatar {
                    visible: compose.preview.name !== undefined
                    anchors.horizontalCenter: parent.horizontalCenter
                    diameter: 64
                    gradient: compose.preview.gradient || ""
                    initials: compose.preview.initials || ""
                    photo: compose.preview.photo || ""
                }
                Text {
                    visible: compose.preview.name !== undefined
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: compose.preview.name || ""
                    textFormat: Text.PlainText
                    font: Style.ts(16, 700)
                    color: ViewEnv.tokens.text
                }
                Text {
                    objectName: "inviteLine"
                    visible: compose.preview.name !== undefined
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: compose.preview.line || ""
                    textFormat: Text.PlainText
                    font: Style.ts(12.5)
                    color: ViewEnv.tokens.dim
                }
                PrimaryButton {
                    objectName: "inviteJoin"
                    visible: compose.preview.name !== undefined
                    width: parent.width
                    dimmed: compose.joining
                    label: compose.preview.alreadyMember ? ViewEnv.tr("Открыть", ViewEnv.localeRev)
                                                         : ViewEnv.tr("Вступить", ViewEnv.localeRev)
                    onTapped: compose.join()
                }
            }
        }
    }
}
