import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Moderation

// "Аккаунт ограничен": shown while the account's limit lasts; the rule, an appeal against the first
// notice without one, the re-check and signing out. No close control.
Rectangle {
    id: root
    property var notices: []
    property var appeals: null
    readonly property int appealable: {
        for (let i = 0; i < root.notices.length; ++i) {
            if (root.notices[i].appeal === "")
                return i
        }
        return -1
    }
    readonly property string caseId: appealable >= 0 ? root.notices[appealable].caseId : ""
    signal recheckRequested()
    signal signOutRequested()

    color: ViewEnv.tokens.panel

    InputSink {}
    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        Column {
            id: column
            y: 24
            width: Math.min(420, root.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 14
            Text {
                text: ViewEnv.tr("Аккаунт ограничен", ViewEnv.localeRev)
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: 20
                color: ViewEnv.tokens.text
            }
            Text {
                objectName: "limitedRule"
                width: parent.width
                text: root.notices.length > 0 && root.notices[0].rule !== ""
                      ? root.notices[0].rule
                      : ViewEnv.tr("Модерация ограничила аккаунт на срок.", ViewEnv.localeRev)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: ViewEnv.tokens.text
            }
            LimitedTextBox {
                visible: root.appealable >= 0
                width: parent.width
                edit.objectName: "limitedAppeal"
                hint: ViewEnv.tr("Напишите, с чем не согласны", ViewEnv.localeRev)
                maxLength: TextLimits.message
                minLines: 3
                maxLines: 6
                text: root.appeals ? root.appeals.text(root.caseId) : ""
                onTextChanged: if (root.appeals && root.caseId !== "") root.appeals.setText(root.caseId, text)
            }
            Text {
                objectName: "limitedAppealSend"
                visible: root.appealable >= 0
                text: ViewEnv.tr("Отправить апелляцию", ViewEnv.localeRev)
                textFormat: Text.PlainText
                color: ViewEnv.tokens.accent
                TapHandler {
                    onTapped: if (root.appeals && !root.appeals.sending(root.caseId)) root.appeals.send(root.caseId)
                }
            }
            Text {
                objectName: "limitedRecheck"
                text: ViewEnv.tr("Проверить", ViewEnv.localeRev)
                textFormat: Text.PlainText
                color: ViewEnv.tokens.accent
                TapHandler { onTapped: root.recheckRequested() }
            }
            Text {
                objectName: "limitedSignOut"
                text: ViewEnv.tr("Выйти", ViewEnv.localeRev)
                textFormat: Text.PlainText
                color: ViewEnv.tokens.dim
                TapHandler { onTapped: root.signOutRequested() }
            }
        }
    }
}
