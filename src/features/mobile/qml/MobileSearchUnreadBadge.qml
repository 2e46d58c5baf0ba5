import QtQuick
import Zelmor.Widgets

// An unread count pill: accent with white digits, faint when muted; no upper cap.
Rectangle {
    id: root
    property int count: 0
    property bool muted: false
    property real size: 19

    height: size
    width: Math.max(size, label.implicitWidth + 12)
    radius: size / 2
    color: muted ? (ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.16) : Qt.alpha(ViewEnv.tokens.faint, 0.16)) : ViewEnv.tokens.accent
    Text {
        id: label
        anchors.centerIn: parent
        text: String(root.count)
        textFormat: Text.PlainText
        font: Style.mts(11.5, 700)
        color: root.muted ? (ViewEnv.dark ? Qt.rgba(1, 1, 1, 0.6) : Qt.alpha(ViewEnv.tokens.dim, 0.6)) : "white"
    }
}
