import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin

// The users banned from the chat, each with "Разблокировать". Keyed by chat: while the banned list loads it
// never shows another chat's list. Leaving reloads the full member list.
Item {
    id: root
    property string chatId: ""

    implicitWidth: 420
    implicitHeight: 480

    AdminChatModel {
        id: chat
        app: AppEnv.appState
        chatId: root.chatId
    }
    MemberListModel {
        id: banned
        app: AppEnv.appState
        chatId: root.chatId
        filter: "banned"
    }
    BackHeader {
        id: header
        width: parent.width
        title: ViewEnv.tr("Заблокированные", ViewEnv.localeRev)
        onBack: chat.leaveBanned()
    }
    Text {
        objectName: "nobodyBanned"
        visible: banned.count === 0
        anchors.top: header.bottom
        anchors.topMargin: 24
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: ViewEnv.tr("Никто не заблокирован", ViewEnv.localeRev)
        textFormat: Text.PlainText
        font: Style.ts(13)
        color: ViewEnv.tokens.dim
    }
    ListView {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 8
        width: parent.width
        clip: true
        model: banned
        spacing: 6
        delegate: Rectangle {
            id: card
            required property string memberId
            required property string name
            required property string initials
            required property string gradient
            required property string photo
            objectName: "banned_" + memberId
            x: 14
            width: ListView.view.width - 28
            height: 52
            radius: 12
            color: ViewEnv.tokens.cardBg
            GradAvatar {
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                diameter: 36
                gradient: card.gradient
                initials: card.initials
                photo: card.photo
            }
            Text {
                x: 52
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - unban.width - 16
                text: card.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Style.ts(14)
                color: ViewEnv.tokens.text
            }
            HoverButton {
                id: unban
                objectName: "unban"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: unbanText.implicitWidth + 16
                height: 30
                radius: 9
                hoverColor: ViewEnv.tokens.hover
                onTapped: chat.unban(card.memberId)
                Text {
                    id: unbanText
                    text: ViewEnv.tr("Разблокировать", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(12.5, 600)
                    color: ViewEnv.tokens.accentText
                }
            }
        }
    }
}
