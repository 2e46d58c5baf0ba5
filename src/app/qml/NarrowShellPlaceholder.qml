import QtQuick
import Zelmor.Widgets

// Narrow windows get their own shell with the narrow-layout work; until then this plain view says so.
Rectangle {
    color: ViewEnv.tokens.dark ? "#08080C" : "#FAF8FF"
    Text {
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: ViewEnv.tr("Узкая раскладка пока не готова: расширьте окно", ViewEnv.localeRev)
        color: ViewEnv.tokens.dim
        font: Style.ts(14, 500)
    }
}
