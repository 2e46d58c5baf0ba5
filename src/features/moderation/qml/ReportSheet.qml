import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Moderation

// "Пожаловаться" over the whole window while a report draft is open. `sheet` is the sheet's state
// (category, comment, sending, send()).
Rectangle {
    id: root
    property var sheet: null
    readonly property bool shown: root.sheet !== null && root.sheet.open
    readonly property var codes: ["spam", "scam", "abuse", "impersonation", "illegal", "other"]
    signal closeRequested()

    visible: shown
    color: ViewEnv.tokens.scrim

    InputSink {}
    Rectangle {
        objectName: "reportCard"
        anchors.centerIn: parent
        width: Math.min(440, root.width - 32)
        height: Math.min(content.implicitHeight + 36, root.height * 0.86)
        radius: 18
        color: ViewEnv.tokens.panel
        Flickable {
            anchors.fill: parent
            anchors.margins: 18
            contentHeight: content.implicitHeight
            clip: true
            Column {
                id: content
                width: parent.width
                spacing: 12
                Item {
                    width: parent.width
                    height: heading.implicitHeight
                    Text {
                        id: heading
                        text: ViewEnv.tr("Пожаловаться", ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        font.bold: true
                        font.pixelSize: 17
                        color: ViewEnv.tokens.text
                    }
                    Text {
                        objectName: "reportClose"
                        anchors.right: parent.right
                        text: "×"
                        textFormat: Text.PlainText
                        font.pixelSize: 20
                        color: ViewEnv.tokens.dim
                        TapHandler { onTapped: root.closeRequested() }
                    }
                }
                Text {
                    width: parent.width
                    text: root.sheet ? root.sheet.title : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: ViewEnv.tokens.dim
                }
                Text {
                    width: parent.width
                    text: ViewEnv.tr("Модерация увидит текст, который сейчас видите вы. В личной переписке сервер иначе его не читает.", ViewEnv.localeRev)
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: ViewEnv.tokens.dim
                }
                Rectangle {
                    objectName: "reportQuote"
                    visible: root.sheet !== null && root.sheet.snapshot.trim() !== ""
                    width: parent.width
                    height: quote.implicitHeight + 20
                    radius: 10
                    color: ViewEnv.tokens.hover
                    Text {
                        id: quote
                        x: 10
                        y: 10
                        width: parent.width - 20
                        text: root.sheet ? root.sheet.snapshot : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: ViewEnv.tokens.text
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: root.codes
                        delegate: Rectangle {
                            id: chip
                            required property string modelData
                            readonly property bool chosen: root.sheet !== null && root.sheet.category === modelData
                            objectName: "reportCategory_" + modelData
                            width: chipText.implicitWidth + 24
                            height: 32
                            radius: 16
                            color: chosen ? Qt.alpha(ViewEnv.tokens.accent, 0.16) : ViewEnv.tokens.hover
                            Text {
                                id: chipText
                                anchors.centerIn: parent
                                text: ViewEnv.tr(ModerationText.category(chip.modelData), ViewEnv.localeRev)
                                textFormat: Text.PlainText
                                color: chip.chosen ? ViewEnv.tokens.accent : ViewEnv.tokens.text
                            }
                            TapHandler {
                                onTapped: if (root.sheet) root.sheet.category = chip.modelData
                            }
                        }
                    }
                }
                LimitedTextBox {
                    width: parent.width
                    edit.objectName: "reportComment"
                    hint: ViewEnv.tr("Что ещё важно (необязательно)", ViewEnv.localeRev)
                    maxLength: 500
                    counterAlways: true
                    text: root.sheet ? root.sheet.comment : ""
                    onTextChanged: if (root.sheet && root.sheet.comment !== text) root.sheet.comment = text
                }
                Rectangle {
                    objectName: "reportSend"
                    readonly property bool enabledNow: root.sheet !== null && root.sheet.canSend
                    width: parent.width
                    height: 42
                    radius: 12
                    color: enabledNow ? ViewEnv.tokens.accent : ViewEnv.tokens.hover
                    Text {
                        anchors.centerIn: parent
                        text: ViewEnv.tr("Отправить", ViewEnv.localeRev)
                        textFormat: Text.PlainText
                        color: parent.enabledNow ? "white" : ViewEnv.tokens.dim
                    }
                    TapHandler { onTapped: if (parent.enabledNow) root.sheet.send() }
                }
            }
        }
    }
}
