import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin

// The chat's invite links, newest first, with their usage, end and state; who may manage links creates one
// with an expiry and a usage limit. Only usable links are copied, only live ones revoked.
Item {
    id: root
    property string chatId: ""
    property int expiryIndex: 0
    property int limitIndex: 0

    implicitWidth: 420
    implicitHeight: 560

    AdminChatModel {
        id: chat
        app: AppEnv.appState
        chatId: root.chatId
    }
    BackHeader {
        id: header
        width: parent.width
        title: ViewEnv.tr("Пригласительные ссылки", ViewEnv.localeRev)
        onBack: chat.setPage("info")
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
            spacing: 8
            Column {
                objectName: "createControls"
                visible: chat.canManageLinks
                width: parent.width
                spacing: 8
                Text {
                    text: ViewEnv.tr("Срок действия", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(12.5)
                    color: ViewEnv.tokens.dim
                }
                SegmentBar {
                    objectName: "expirySegments"
                    width: parent.width
                    labels: ["Бессрочно", "1 день", "7 дней"]
                    selected: root.expiryIndex
                    onPicked: index => root.expiryIndex = index
                }
                Text {
                    text: ViewEnv.tr("Лимит вступлений", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font: Style.ts(12.5)
                    color: ViewEnv.tokens.dim
                }
                SegmentBar {
                    objectName: "limitSegments"
                    width: parent.width
                    labels: ["Без лимита", "10", "100"]
                    selected: root.limitIndex
                    onPicked: index => root.limitIndex = index
                }
                PrimaryButton {
                    objectName: "createLink"
                    width: parent.width
                    dimmed: chat.busy
                    label: ViewEnv.tr("Создать ссылку", ViewEnv.localeRev)
                    onTapped: chat.createLink(root.expiryIndex, root.limitIndex)
                }
                Item { width: 1; height: 4 }
            }
            Text {
                objectName: "noLinks"
                visible: chat.inviteCards.length === 0
                text: ViewEnv.tr("Пока нет ссылок", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font: Style.ts(13)
                color: ViewEnv.tokens.dim
            }
            Repeater {
                model: chat.inviteCards
                delegate: Rectangle {
                    id: card
                    required property var modelData
                    required property int index
                    objectName: "linkCard" + index
                    width: body.width
                    height: 60
                    radius: 12
                    color: ViewEnv.tokens.cardBg
                    border.width: 1
                    border.color: ViewEnv.tokens.border
                    Column {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 24 - buttons.width
                        Text {
                            width: parent.width
                            text: card.modelData.shortLink
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font: Style.ts(13.5, 600)
                            color: card.modelData.usable ? ViewEnv.tokens.text : ViewEnv.tokens.faint
                        }
                        Text {
                            objectName: "linkDetails"
                            visible: text !== ""
                            width: parent.width
                            text: card.modelData.details
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Style.ts(11)
                            color: ViewEnv.tokens.dim
                        }
                    }
                    Row {
                        id: buttons
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        HoverButton {
                            objectName: "copyLink"
                            visible: card.modelData.copyable
                            width: 32
                            height: 32
                            radius: 9
                            hoverColor: ViewEnv.tokens.hover
                            onTapped: chat.copyLink(card.modelData.webLink)
                            SvgIcon {
                                path: "M20 9h-9a2 2 0 0 0-2 2v9a2 2 0 0 0 2 2h9a2 2 0 0 0 2-2v-9a2 2 0 0 0-2-2zM5 15H4a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2h9a2 2 0 0 1 2 2v1"
                                size: 16
                                strokeWidth: 2
                                color: ViewEnv.tokens.dim
                            }
                        }
                        HoverButton {
                            objectName: "revokeLink"
                            visible: card.modelData.revocable
                            width: 32
                            height: 32
                            radius: 9
                            hoverColor: ViewEnv.tokens.hover
                            onTapped: chat.revokeLink(card.modelData.token)
                            SvgIcon {
                                path: "M18 6 6 18M6 6l12 12"
                                size: 16
                                strokeWidth: 2
                                color: "#FF7D8A"
                            }
                        }
                    }
                }
            }
        }
    }
}
