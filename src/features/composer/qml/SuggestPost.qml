import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common

// "Предложить пост": a text of three to six lines, sent for moderation without waiting; the dialog closes at
// once and the toast tells how it went.
SuggestionCard {
    id: root
    readonly property var sends: AppEnv.appState ? AppEnv.appState.stickerSends : null

    objectName: "suggestPostDialog"
    title: ViewEnv.tr("Предложить пост", ViewEnv.localeRev)
    onCloseRequested: root.sends.closeSuggestionDialog()

    Column {
        width: parent.width
        spacing: 12
        Rectangle {
            width: parent.width
            height: Math.min(6, Math.max(3, field.lineCount)) * metrics.height + 20
            radius: 12
            color: ViewEnv.tokens.search
            border.color: ViewEnv.tokens.border
            FontMetrics {
                id: metrics
                font: field.font
            }
            Flickable {
                id: flick
                x: 10
                y: 10
                width: parent.width - 20
                height: parent.height - 20
                contentHeight: field.implicitHeight
                clip: true
                TextEdit {
                    id: field
                    objectName: "suggestPostField"
                    width: flick.width
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    color: ViewEnv.tokens.text
                    selectionColor: ViewEnv.tokens.accent
                    font: Style.ts(14)
                    Component.onCompleted: forceActiveFocus()
                }
            }
        }
        SuggestionButton {
            objectName: "suggestPostSend"
            labelColor: root.accentLabel
            label: ViewEnv.tr("Отправить на модерацию", ViewEnv.localeRev)
            onTapped: {
                root.sends.submitSuggestion(root.sends.suggestionChatId, field.text)
                root.sends.closeSuggestionDialog()
            }
        }
    }
}
