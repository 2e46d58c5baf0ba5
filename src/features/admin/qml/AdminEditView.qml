import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin

// Makes the chosen member an admin or edits their rights, title and anonymity, takes the rights away, and
// lets the owner hand the chat over with two taps.
Item {
    id: root
    property string chatId: ""
    readonly property string memberId: AppEnv.appState ? AppEnv.appState.admin.chatInfoMemberId : ""
    property var member: ({})
    property real rights: 0
    property bool anonymous: false
    property bool wasAdmin: false
    property bool confirmingTransfer: false

    implicitWidth: 420
    implicitHeight: 560

    AdminChatModel {
        id: chat
        app: AppEnv.appState
        chatId: root.chatId
    }
    Component.onCompleted: {
        member = chat.member(memberId)
        wasAdmin = member.role === "admin"
        rights = chat.startingRights(memberId)
        anonymous = member.anonymous === true
        titleField.text = member.title || ""
    }

    BackHeader {
        id: header
        width: parent.width
        title: ViewEnv.tr("Права администратора", ViewEnv.localeRev)
        onBack: chat.setPage("members")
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
            spacing: 6
            Text {
                visible: root.member.name !== undefined
                text: root.member.name || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                width: parent.width
                font: Style.ts(15, 600)
                color: ViewEnv.tokens.text
            }
            Repeater {
                model: chat.rightsRows
                delegate: ModToggleRow {
                    required property var modelData
                    objectName: "right_" + modelData.bit
                    width: body.width
                    label: ViewEnv.tr(modelData.title, ViewEnv.localeRev)
                    value: chat.hasBit(root.rights, modelData.bit)
                    onChanged: on => root.rights = chat.toggleBit(root.rights, modelData.bit, on)
                }
            }
            ModToggleRow {
                objectName: "anonymousRow"
                visible: !chat.channel
                width: parent.width
                label: ViewEnv.tr("Анонимность (писать от имени группы)", ViewEnv.localeRev)
                value: root.anonymous
                onChanged: on => root.anonymous = on
            }
            Text {
                topPadding: 10
                text: ViewEnv.tr("Титул (показывается вместо «Админ»)", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(12.5)
                color: ViewEnv.tokens.dim
            }
            ModTextField {
                id: titleField
                objectName: "titleField"
                width: parent.width
                fontSize: 14
                hint: ViewEnv.tr("Напр. «Модератор»", ViewEnv.localeRev)
            }
            Item { width: 1; height: 8 }
            Row {
                width: parent.width
                spacing: 8
                PageButton {
                    objectName: "demoteButton"
                    visible: root.wasAdmin
                    width: visible ? (parent.width - 8) / 2 : 0
                    look: "danger"
                    label: ViewEnv.tr("Снять права", ViewEnv.localeRev)
                    onTapped: { chat.demote(root.memberId); chat.setPage("members") }
                }
                PrimaryButton {
                    objectName: "saveRights"
                    width: root.wasAdmin ? (parent.width - 8) / 2 : parent.width
                    label: ViewEnv.tr("Сохранить", ViewEnv.localeRev)
                    onTapped: {
                        chat.promote(root.memberId, root.rights, titleField.text, root.anonymous)
                        chat.setPage("members")
                    }
                }
            }
            PageButton {
                objectName: "transferButton"
                visible: chat.myRole === "owner"
                width: parent.width
                look: "danger"
                label: root.confirmingTransfer
                    ? ViewEnv.tr("Точно передать владение? Действие необратимо", ViewEnv.localeRev)
                    : ViewEnv.tr("Передать владение", ViewEnv.localeRev)
                onTapped: {
                    if (!root.confirmingTransfer) {
                        root.confirmingTransfer = true
                        return
                    }
                    chat.transfer(root.memberId)
                    chat.setPage("members")
                }
            }
        }
    }
}
