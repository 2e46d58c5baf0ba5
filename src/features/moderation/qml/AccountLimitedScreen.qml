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
            Rectangle {
                visible: root.appealable >= 0
                width: parent.width
                height: 96
                radius: 10
                color: ViewEnv.tokens.fieldBg
                TextEdit {
                    id: editor
                    objectName: "limitedAppeal"
                    anchors.fill: parent
                    padding: 10
                    text: root.appeals ? root.appeals.text(root.caseId) : ""
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    color: ViewEnv.tokens.text
                    onTextChanged: if (root.appeals && root.caseId !== "") root.appeals.setText(root.caseId, text)
                }
                Text {
                    x: 10
                    y: 10
                    visible: editor.text === ""
                    text: ViewEnv.tr("Напишите, с чем не согласны", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.faint
                }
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
