import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Moderation

// "Мои жалобы": the user's own reports with moderation's state and answer. `reports` holds maps with
// caseId, kind, category, status, reply and createdAt.
Rectangle {
    id: root
    property var reports: []
    readonly property bool wide: width >= 720
    signal closeRequested()

    color: ViewEnv.tokens.panel

    InputSink {}
    ModerationHeader {
        id: header
        width: parent.width
        title: ViewEnv.tr("Мои жалобы", ViewEnv.localeRev)
        wide: root.wide
        onBackRequested: root.closeRequested()
        onCloseRequested: root.closeRequested()
    }
    Text {
        objectName: "myReportsEmpty"
        anchors.centerIn: parent
        visible: root.reports.length === 0
        text: ViewEnv.tr("Жалоб пока нет", ViewEnv.localeRev)
        textFormat: Text.PlainText
        color: ViewEnv.tokens.dim
    }
    ListView {
        objectName: "myReportsList"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.wide ? Math.min(680, root.width) : root.width
        topMargin: 12
        spacing: 10
        clip: true
        model: root.reports
        delegate: Rectangle {
            id: card
            required property var modelData
            width: ListView.view.width - 24
            x: 12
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
                Row {
                    spacing: 8
                    Text {
                        text: ViewEnv.tr(ModerationText.category(card.modelData.category), ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        font.bold: true
                        color: ViewEnv.tokens.text
                    }
                    Rectangle {
                        readonly property string status: card.modelData.status
                        height: chip.implicitHeight + 6
                        width: chip.implicitWidth + 16
                        radius: height / 2
                        color: status === "open" ? ViewEnv.tokens.accentSoft
                                                 : status === "action" ? ViewEnv.tokens.hover : "transparent"
                        border.width: status === "open" || status === "action" ? 0 : 1
                        border.color: ViewEnv.tokens.border
                        Text {
                            id: chip
                            anchors.centerIn: parent
                            text: ViewEnv.tr(ModerationText.reportStatus(parent.status), ViewEnv.localeRev)
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: parent.status === "open" ? ViewEnv.tokens.accent
                                                            : parent.status === "action" ? ViewEnv.tokens.text
                                                                                         : ViewEnv.tokens.dim
                        }
                    }
                }
                Text {
                    text: ViewEnv.tr(ModerationText.kind(card.modelData.kind), ViewEnv.localeRev) + " · "
                          + ModerationText.time(card.modelData.createdAt)
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.dim
                    font.pixelSize: 13
                }
                Text {
                    visible: card.modelData.reply !== ""
                    text: ViewEnv.tr("Ответ", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: 12
                    color: ViewEnv.tokens.dim
                }
                Text {
                    visible: card.modelData.reply !== ""
                    width: parent.width
                    text: card.modelData.reply
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: ViewEnv.tokens.text
                }
                Text {
                    visible: card.modelData.reply === "" && card.modelData.status === "open"
                    text: ViewEnv.tr("Ответа пока нет", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    color: ViewEnv.tokens.faint
                }
            }
        }
    }
}
