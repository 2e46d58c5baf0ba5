import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Admin

// The chat's recent administrative actions as short sentences with their age; only this chat's list.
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
    BackHeader {
        id: header
        width: parent.width
        title: ViewEnv.tr("Недавние действия", ViewEnv.localeRev)
        onBack: chat.setPage("info")
    }
    Text {
        objectName: "nothingYet"
        visible: chat.recentActions.length === 0
        anchors.top: header.bottom
        anchors.topMargin: 24
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: ViewEnv.tr("Пока ничего", ViewEnv.localeRev)
        textFormat: Text.PlainText
        font: Style.ts(13)
        color: ViewEnv.tokens.dim
    }
    ListView {
        objectName: "actionList"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.topMargin: 8
        width: parent.width
        clip: true
        model: chat.recentActions
        delegate: Item {
            id: line
            required property var modelData
            required property int index
            objectName: "action" + index
            x: 16
            width: ListView.view.width - 32
            height: sentence.implicitHeight + 12
            Flow {
                id: sentence
                width: parent.width - age.implicitWidth - 8
                spacing: 4
                Text {
                    text: line.modelData.actor
                    textFormat: Text.PlainText
                    font: Style.ts(13.5, 600)
                    color: ViewEnv.tokens.text
                }
                Text {
                    text: line.modelData.verb
                    textFormat: Text.PlainText
                    font: Style.ts(13.5)
                    color: ViewEnv.tokens.dim
                }
                Text {
                    visible: line.modelData.target !== ""
                    text: line.modelData.target
                    textFormat: Text.PlainText
                    font: Style.ts(13.5)
                    color: ViewEnv.tokens.text
                }
            }
            Text {
                id: age
                anchors.right: parent.right
                text: line.modelData.age
                textFormat: Text.PlainText
                font: Style.ts(11.5)
                color: ViewEnv.tokens.faint
            }
        }
    }
}
