import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin

// Restricts the chosen member until a chosen time, or lifts the restriction. Starts from the member's own
// mask when restricted with one, else from the chat's loaded defaults (never "all allowed" over a 0).
Item {
    id: root
    property string chatId: ""
    readonly property string memberId: AppEnv.appState ? AppEnv.appState.admin.chatInfoMemberId : ""
    property var member: ({})
    property real perms: -1
    property int duration: 1
    property bool wasRestricted: false

    implicitWidth: 420
    implicitHeight: 560

    AdminChatModel {
        id: chat
        app: AppEnv.appState
        chatId: root.chatId
        onChanged: if (root.perms < 0) root.perms = startingRestriction(root.memberId)
    }
    Component.onCompleted: {
        member = chat.member(memberId)
        wasRestricted = member.restricted === true
        perms = chat.startingRestriction(memberId)
    }

    BackHeader {
        id: header
        width: parent.width
        title: ViewEnv.tr("Ограничить участника", ViewEnv.localeRev)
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
            spacing: 4
            Text {
                visible: root.member.name !== undefined
                text: root.member.name || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                width: parent.width
                font: Style.ts(15, 600)
                color: ViewEnv.tokens.text
            }
            Text {
                text: ViewEnv.tr("Что разрешено", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(12.5)
                color: ViewEnv.tokens.dim
            }
            Repeater {
                model: chat.permissionRows
                delegate: ModToggleRow {
                    required property var modelData
                    objectName: "perm_" + modelData.bit
                    width: body.width
                    label: ViewEnv.tr(modelData.title, ViewEnv.localeRev)
                    value: chat.hasBit(root.perms, modelData.bit)
                    onChanged: on => { if (root.perms >= 0) root.perms = chat.toggleBit(root.perms, modelData.bit, on) }
                }
            }
            Text {
                topPadding: 10
                text: ViewEnv.tr("На срок", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(12.5)
                color: ViewEnv.tokens.dim
            }
            DurationSegment {
                objectName: "durationSegment"
                width: parent.width
                selected: root.duration
                onPicked: index => root.duration = index
            }
            Item { width: 1; height: 10 }
            Row {
                width: parent.width
                spacing: 8
                PageButton {
                    objectName: "liftButton"
                    visible: root.wasRestricted
                    width: visible ? (parent.width - 8) / 3 : 0
                    label: ViewEnv.tr("Снять", ViewEnv.localeRev)
                    onTapped: { chat.lift(root.memberId); chat.setPage("members") }
                }
                PageButton {
                    objectName: "restrictButton"
                    width: root.wasRestricted ? parent.width - 8 - (parent.width - 8) / 3 : parent.width
                    look: "dangerFill"
                    opacity: root.perms < 0 ? 0.6 : 1
                    label: ViewEnv.tr("Ограничить", ViewEnv.localeRev)
                    onTapped: {
                        if (root.perms < 0)
                            return
                        chat.restrict(root.memberId, root.perms, root.duration)
                        chat.setPage("members")
                    }
                }
            }
        }
    }
}
