import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Moderation

// One notice from moderation: the measure, its term and rule, then the reply, "under review" or the appeal
// box. The box's text and sending flag live in `appeals` under the notice's case id.
Rectangle {
    id: root
    property var notice: ({})
    property var appeals: null
    readonly property string caseId: notice.caseId !== undefined ? notice.caseId : ""
    readonly property string appealText: notice.appeal !== undefined ? notice.appeal : ""
    readonly property string replyText: notice.appealReply !== undefined ? notice.appealReply : ""

    height: body.implicitHeight + 24
    radius: 14
    color: "transparent"
    border.color: ViewEnv.tokens.border

    Column {
        id: body
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 6
        Text {
            text: ViewEnv.tr(ModerationText.action(root.notice.action !== undefined ? root.notice.action : ""),
                             ViewEnv.localeRev)
            textFormat: Text.PlainText
            font.bold: true
            color: ViewEnv.tokens.text
        }
        Text {
            visible: root.notice.until !== undefined && root.notice.until >= 1
            text: ViewEnv.tr("До", ViewEnv.localeRev) + " " + ModerationText.time(root.notice.until || 0)
            textFormat: Text.PlainText
            color: ViewEnv.tokens.dim
        }
        Text {
            visible: text !== ""
            width: parent.width
            text: root.notice.rule !== undefined ? root.notice.rule : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: ViewEnv.tokens.text
        }
        Text {
            visible: root.replyText !== ""
            width: parent.width
            text: root.replyText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: ViewEnv.tokens.dim
        }
        Text {
            visible: root.replyText === "" && root.appealText !== ""
            text: ViewEnv.tr("Апелляция на рассмотрении", ViewEnv.localeRev)
            textFormat: Text.PlainText
            color: ViewEnv.tokens.dim
        }
        // As long as the service takes an appeal.
        LimitedTextBox {
            visible: root.replyText === "" && root.appealText === ""
            width: parent.width
            edit.objectName: "appealEditor"
            hint: ViewEnv.tr("Апелляция в этом же деле", ViewEnv.localeRev)
            maxLength: TextLimits.message
            text: root.appeals ? root.appeals.text(root.caseId) : ""
            onTextChanged: if (root.appeals) root.appeals.setText(root.caseId, text)
        }
        Text {
            objectName: "appealSend"
            visible: root.replyText === "" && root.appealText === ""
            text: ViewEnv.tr("Отправить апелляцию", ViewEnv.localeRev)
            textFormat: Text.PlainText
            color: ViewEnv.tokens.accent
            TapHandler {
                onTapped: if (root.appeals && !root.appeals.sending(root.caseId)) root.appeals.send(root.caseId)
            }
        }
    }
}
