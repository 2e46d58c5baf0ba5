import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin

// Slow mode, automatic deletion, history for newcomers, and by kind the call ban and member visibility
// (groups) or author signatures and the discussion group (channels), saved in one call.
Item {
    id: root
    property string chatId: ""

    implicitWidth: 420
    implicitHeight: 640

    AdminChatModel {
        id: chat
        app: AppEnv.appState
        chatId: root.chatId
    }
    ChatSettingsForm {
        id: form
        app: AppEnv.appState
        chatId: root.chatId
    }
    BackHeader {
        id: header
        width: parent.width
        title: ViewEnv.tr("Настройки", ViewEnv.localeRev)
        onBack: chat.setPage("info")
    }
    component Caption: Text {
        textFormat: Text.PlainText
        font: Style.ts(12.5, 600)
        color: ViewEnv.tokens.dim
    }
    component Note: Text {
        width: parent ? parent.width : 0
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font: Style.ts(12)
        color: ViewEnv.tokens.faint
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
            Caption {
                visible: !chat.channel
                text: ViewEnv.tr("Медленный режим", ViewEnv.localeRev)
            }
            SegmentBar {
                objectName: "slowModeSegments"
                visible: !chat.channel
                width: parent.width
                fontSize: 11.5
                labels: ["Выкл", "10 с", "30 с", "1 мин", "5 мин"]
                selected: form.slowModeIndex
                onPicked: index => form.slowModeIndex = index
            }
            Note {
                visible: !chat.channel
                text: ViewEnv.tr("Участники смогут отправлять сообщения не чаще, чем раз в выбранный интервал. Админов не касается.", ViewEnv.localeRev)
            }
            Caption { text: ViewEnv.tr("Автоудаление сообщений", ViewEnv.localeRev) }
            SegmentBar {
                objectName: "autoDeleteSegments"
                width: parent.width
                fontSize: 11.5
                labels: ["Выкл", "1 день", "1 нед.", "1 мес."]
                selected: form.autoDeleteIndex
                onPicked: index => form.autoDeleteIndex = index
            }
            Note { text: ViewEnv.tr("Сообщения старше выбранного срока будут удаляться у всех.", ViewEnv.localeRev) }
            ModToggleRow {
                objectName: "historyRow"
                width: parent.width
                label: chat.channel ? ViewEnv.tr("История видна новым подписчикам", ViewEnv.localeRev)
                                    : ViewEnv.tr("История видна новым участникам", ViewEnv.localeRev)
                value: form.historyVisible
                onChanged: on => form.historyVisible = on
            }
            ModToggleRow {
                objectName: "callsRow"
                visible: !chat.channel
                width: parent.width
                label: ViewEnv.tr("Отключить звонки", ViewEnv.localeRev)
                value: form.callsDisabled
                onChanged: on => form.callsDisabled = on
            }
            Note {
                visible: !chat.channel
                text: ViewEnv.tr("Никто в группе не сможет начать или присоединиться к звонку.", ViewEnv.localeRev)
            }
            ModToggleRow {
                objectName: "membersVisibleRow"
                visible: !chat.channel
                width: parent.width
                label: ViewEnv.tr("Участники видны всем", ViewEnv.localeRev)
                value: !form.membersHidden
                onChanged: on => form.membersHidden = !on
            }
            Note {
                visible: !chat.channel
                text: ViewEnv.tr("Когда выключено, список участников виден только администраторам.", ViewEnv.localeRev)
            }
            ModToggleRow {
                objectName: "signRow"
                visible: chat.channel
                width: parent.width
                label: ViewEnv.tr("Подпись авторов", ViewEnv.localeRev)
                value: form.signMessages
                onChanged: on => form.signMessages = on
            }
            Note {
                visible: chat.channel
                text: ViewEnv.tr("Имя админа, опубликовавшего пост, будет видно рядом со временем.", ViewEnv.localeRev)
            }
            Column {
                objectName: "discussionSection"
                visible: chat.channel
                width: parent.width
                spacing: 6
                Caption { text: ViewEnv.tr("Обсуждение", ViewEnv.localeRev) }
                Note {
                    text: chat.linkedGroupName === ""
                        ? ViewEnv.tr("Выберите группу — читатели смогут комментировать посты. Без неё комментариев нет.", ViewEnv.localeRev)
                        : ViewEnv.tr("Комментарии идут в группу", ViewEnv.localeRev) + " «" + chat.linkedGroupName + "»"
                }
                Note {
                    visible: chat.discussionCards.length === 0 && chat.linkedGroupName === ""
                    text: ViewEnv.tr("Нет подходящих групп: нужна группа, которой владеете вы.", ViewEnv.localeRev)
                }
                Repeater {
                    model: chat.discussionCards
                    delegate: Rectangle {
                        id: groupCard
                        required property var modelData
                        width: body.width
                        height: 44
                        radius: 10
                        color: ViewEnv.tokens.cardBg
                        border.width: 1
                        border.color: modelData.linked ? ViewEnv.tokens.accent : ViewEnv.tokens.border
                        Text {
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 24 - unlink.width
                            text: groupCard.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font: Style.ts(13.5)
                            color: ViewEnv.tokens.text
                        }
                        Text {
                            id: unlink
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            visible: groupCard.modelData.linked
                            text: ViewEnv.tr("Отключить", ViewEnv.localeRev)
                            textFormat: Text.PlainText
                            font: Style.ts(12.5, 600)
                            color: ViewEnv.tokens.accentText
                        }
                        MouseArea { anchors.fill: parent; onClicked: chat.setDiscussion(groupCard.modelData.id) }
                    }
                }
            }
            Item { width: 1; height: 6 }
            PrimaryButton {
                objectName: "saveSettings"
                width: parent.width
                dimmed: form.saving || !form.loaded
                label: ViewEnv.tr("Сохранить", ViewEnv.localeRev)
                onTapped: form.save()
            }
        }
    }
}
