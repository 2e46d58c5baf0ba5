import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Composer

// Above the composer of a channel: "📥 Предложить пост" for a reader, "📥 Предложка" for whoever may post.
HoverButton {
    id: root

    objectName: "suggestionEntry"
    visible: entry.mode !== SuggestionEntryModel.None
    width: label.implicitWidth + 24
    height: 28
    radius: 14
    hoverColor: ViewEnv.tokens.hover
    onTapped: entry.open()

    SuggestionEntryModel {
        id: entry
        app: AppEnv.appState
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: ViewEnv.tokens.cardBg
        border.color: ViewEnv.tokens.border
    }
    Text {
        id: label
        text: "📥 " + ViewEnv.tr(entry.mode === SuggestionEntryModel.Review ? "Предложка" : "Предложить пост",
                                 ViewEnv.localeRev)
        textFormat: Text.PlainText
        color: ViewEnv.tokens.accentText
        font: Style.ts(12.5, 600)
    }
}
