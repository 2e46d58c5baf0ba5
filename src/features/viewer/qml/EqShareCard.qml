import QtQuick
import Zelmor.Widgets
import Zelmor.State
import Zelmor.Features.Viewer

// An equaliser link in a bubble: its ten gains as bars with their bands and "Применить".
Column {
    id: card
    required property AppState app
    required property var gains
    property bool out: false
    spacing: 0
    Row {
        spacing: 8
        Text { text: "☰"; font.pixelSize: 16; color: card.out ? "white" : ViewEnv.tokens.accentText }
        Text { text: ViewEnv.tr("Настройки эквалайзера", ViewEnv.localeRev); font.pixelSize: 14; font.weight: Font.DemiBold; color: card.out ? "white" : ViewEnv.tokens.text }
    }
    Item { width: 1; height: 10 }
    Item {
        width: 240; height: 48
        Rectangle { y: 24; width: 240; height: 1; color: card.out ? Qt.rgba(1, 1, 1, 0.25) : ViewEnv.tokens.borderHi }
        Repeater {
            model: card.gains.length
            delegate: Rectangle {
                required property int index
                readonly property real g: card.gains[index]
                x: index * 24 + 8; width: 8; radius: 2
                height: Math.max(2, Math.abs(g) / 12 * 24)
                y: g >= 0 ? 24 - height : 24
                color: card.out ? Qt.rgba(1, 1, 1, 0.8) : ViewEnv.tokens.accent
            }
        }
    }
    Item { width: 1; height: 3 }
    Row {
        Repeater {
            model: ViewerFormat.eqBandLabels().slice(0, card.gains.length)
            delegate: Text { textFormat: Text.PlainText; required property string modelData; width: 24; horizontalAlignment: Text.AlignHCenter; text: modelData; font.pixelSize: 9; fontSizeMode: Text.HorizontalFit; color: card.out ? Qt.rgba(1, 1, 1, 0.7) : ViewEnv.tokens.faint }
        }
    }
    Item { width: 1; height: 10 }
    Rectangle {
        objectName: "eqApply"
        width: 240; height: applyText.implicitHeight + 14; radius: 14
        color: card.out ? Qt.rgba(1, 1, 1, 0.24) : ViewEnv.tokens.accentSoft
        border.width: 1
        border.color: card.out ? Qt.rgba(1, 1, 1, 0.35) : ViewEnv.tokens.accentBord
        Text { id: applyText; anchors.centerIn: parent; text: ViewEnv.tr("Применить", ViewEnv.localeRev); font.pixelSize: 13; font.weight: Font.DemiBold; color: card.out ? "white" : ViewEnv.tokens.accentText }
        MouseArea { anchors.fill: parent; onClicked: card.app.playback.applyEqShare(card.gains) }
    }
}
