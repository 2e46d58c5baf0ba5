import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Common
import Zelmor.Features.Composer

// The ways into a channel's suggested posts: "📥 Предложка" above the composer for whoever may post, "📥
// Предложить пост" in the notice that stands for the composer of a reader. Each entry shows for its own mode.
HoverButton {
    id: root
    property int serves: SuggestionEntryModel.Review

    objectName: "suggestionEntry"
    visible: entry.mode === root.serves
    width: label.implicitWidth + 24
    height: 28
    radius: 14
    padding: 0 // the fill covers the whole button, the label sits in its middle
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
        anchors.centerIn: parent
        text: "📥 " + ViewEnv.tr(entry.mode === SuggestionEntryModel.Review ? "Предложка" : "Предложить пост",
                                 ViewEnv.localeRev)
        textFormat: Text.PlainText
        color: ViewEnv.tokens.accentText
        font: Style.ts(12.5, 600)
    }
}
