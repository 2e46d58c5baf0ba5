import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Conversation

// A shared equaliser setting in a bubble: its ten gains as bars over their bands, and "Применить".
Column {
    id: card
    required property var gains
    property var bands: []
    property bool out: false
    signal apply()
    objectName: "eqShareCard"
    spacing: 0
    Row {
        spacing: 8
        SvgIcon { anchors.verticalCenter: parent.verticalCenter; path: "M4 21v-7M4 10V3M12 21v-9M12 8V3M20 21v-5M20 12V3M1 14h6M9 8h6M17 16h6"; size: 16; width: 16; height: 16; strokeWidth: 2; color: card.out ? "white" : ViewEnv.tokens.accentText }
        Text { text: ViewEnv.tr("Настройки эквалайзера", ViewEnv.localeRev); textFormat: Text.PlainText; font: Style.ts(13.5, 600); color: card.out ? "white" : ViewEnv.tokens.text }
    }
    Item { width: 1; height: 10 }
    EqBarsPainter {
        objectName: "eqBars"
        width: 240; height: 48
        gains: card.gains
        activeColor: card.out ? "#CCFFFFFF" : ViewEnv.tokens.accent
        baseColor: card.out ? "#40FFFFFF" : ViewEnv.tokens.borderHi
    }
    Item { width: 1; height: 3 }
    Row {
        width: 240
        Repeater {
            model: card.bands.slice(0, card.gains.length)
            delegate: Text { required property string modelData; width: 240 / Math.max(1, card.gains.length); horizontalAlignment: Text.AlignHCenter; text: modelData; textFormat: Text.PlainText; font: Style.ts(8.5); fontSizeMode: Text.HorizontalFit; color: card.out ? "#B3FFFFFF" : ViewEnv.tokens.faint }
        }
    }
    Item { width: 1; height: 10 }
    Rectangle {
        objectName: "eqApply"
        width: 240; height: applyText.implicitHeight + 14; radius: 14
        color: card.out ? "#3DFFFFFF" : ViewEnv.tokens.accentSoft
        border.width: 1
        border.color: card.out ? "#59FFFFFF" : ViewEnv.tokens.accentBord
        Text { id: applyText; anchors.centerIn: parent; text: ViewEnv.tr("Применить", ViewEnv.localeRev); textFormat: Text.PlainText; font: Style.ts(12.5, 600); color: card.out ? "white" : ViewEnv.tokens.accentText }
        TapHandler { onTapped: card.apply() }
    }
}
