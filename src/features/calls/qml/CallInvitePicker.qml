import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Calls

// The main window's dialog for adding people to the running call: the direct-chat partners not in the call,
// ticked in any number, handed over with "Добавить (n)". A tap on the scrim closes it.
Rectangle {
    id: root
    property var app: null
    readonly property alias people: people
    readonly property var tokens: ViewEnv.tokens

    objectName: "callInvitePicker"
    color: root.tokens.scrim

    CallInviteModel {
        id: people
        app: root.app
    }
    InputSink {
        objectName: "invitePickerScrim"
        onClicked: people.close()
    }
    GlassPanel {
        id: panel
        objectName: "invitePickerPanel"
        anchors.centerIn: parent
        width: Math.min(420, root.width - 24)
        height: Math.min(root.height * 0.85, header.height + bodyHeight + footer.height + 20)
        readonly property real bodyHeight: people.count === 0 ? 90 : list.contentHeight
        fill: root.tokens.panelStrong
        radius: 22
        borderColor: root.tokens.borderHi
        shadow: true
        // Taps inside the panel stay inside it.
        MouseArea {
            width: panel.width
            height: panel.height
        }
        Item {
            id: header
            width: panel.width
            height: 66
            Column {
                x: 20
                y: 16
                width: parent.width - 40 - 34
                spacing: 2
                Text {
                    width: parent.width
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    color: root.tokens.text
                    font: Style.ts(16, 700)
                    text: ViewEnv.tr("Добавить участников", ViewEnv.localeRev)
                }
                Text {
                    width: parent.width
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    color: root.tokens.dim
                    font: Style.ts(12.5)
                    text: ViewEnv.tr("Кого пригласить в звонок", ViewEnv.localeRev)
                }
            }
            HoverButton {
                objectName: "invitePickerClose"
                accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                anchors.right: parent.right
                anchors.rightMargin: 14
                y: 14
                width: 34
                height: 34
                radius: 17
                hoverColor: root.tokens.hover
                onTapped: people.close()
                SvgIcon {
                    size: 16; width: 16; height: 16
                    viewBox: "0 0 24 24"
                    strokeWidth: 1.8
                    color: root.tokens.dim
                    path: "M18 6 6 18M6 6l12 12"
                }
            }
        }
        Text {
            objectName: "invitePickerEmpty"
            visible: people.count === 0
            y: header.height
            width: panel.width
            height: panel.bodyHeight
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            color: root.tokens.dim
            font: Style.ts(13.5)
            text: ViewEnv.tr("Все контакты уже в звонке", ViewEnv.localeRev)
        }
        ListView {
            id: list
            objectName: "invitePickerList"
            visible: people.count > 0
            y: header.height
            x: 8
            width: panel.width - 16
            height: Math.max(0, panel.height - header.height - footer.height - 20)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: people
            delegate: HoverButton {
                id: row
                required property string personId
                required property string name
                required property string gradient
                required property string initials
                required property string status
                required property string photo
                required property bool selected
                objectName: "inviteRow_" + personId
                width: list.width
                height: 62
                radius: 12
                padding: 0
                hoverColor: root.tokens.hover
                onTapped: people.toggle(row.personId)
                GradAvatar {
                    id: avatar
                    x: 10
                    y: 8
                    diameter: 46
                    initialsSize: 16
                    gradient: row.gradient
                    initials: row.initials
                    photo: row.photo
                }
                Column {
                    x: avatar.x + avatar.width + 12
                    width: row.width - x - 48
                    anchors.verticalCenter: avatar.verticalCenter
                    spacing: 2
                    Text {
                        width: parent.width
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        color: root.tokens.text
                        font: Style.ts(14, 700)
                        text: row.name
                    }
                    Text {
                        width: parent.width
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        color: root.tokens.dim
                        font: Style.ts(12)
                        text: row.status
                    }
                }
                Rectangle {
                    objectName: "inviteDot"
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: avatar.verticalCenter
                    width: 24
                    height: 24
                    radius: 12
                    border.width: 2
                    border.color: row.selected ? root.tokens.accent : root.tokens.border
                    color: row.selected ? root.tokens.accent : "transparent"
                    SvgIcon {
                        anchors.centerIn: parent
                        visible: row.selected
                        size: 14; width: 14; height: 14
                        viewBox: "0 0 24 24"
                        strokeWidth: 2.4
                        color: "white"
                        path: "M5 12l5 5L20 7"
                    }
                }
            }
        }
        Row {
            id: footer
            anchors.right: parent.right
            anchors.rightMargin: 16
            y: panel.height - height - 16
            height: 38
            spacing: 10
            HoverButton {
                objectName: "invitePickerCancel"
                width: cancelText.implicitWidth + 24
                height: 38
                radius: 11
                hoverColor: root.tokens.hover
                onTapped: people.close()
                Text {
                    id: cancelText
                    textFormat: Text.PlainText
                    color: root.tokens.dim
                    font: Style.ts(13.5, 600)
                    text: ViewEnv.tr("Отмена", ViewEnv.localeRev)
                }
            }
            Rectangle {
                objectName: "invitePickerAdd"
                width: addText.implicitWidth + 28
                height: 38
                radius: 11
                color: root.tokens.accent
                opacity: people.selectedCount > 0 ? 1 : 0.45
                Text {
                    id: addText
                    objectName: "invitePickerAddText"
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    color: "white"
                    font: Style.ts(13.5, 700)
                    text: people.addLabel
                }
                ControlArea {
                    anchors.fill: parent
                    enabled: people.selectedCount > 0
                    cursorShape: Qt.PointingHandCursor
                    onClicked: people.add()
                }
            }
        }
    }
}
