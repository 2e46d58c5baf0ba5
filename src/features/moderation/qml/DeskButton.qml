import QtQuick
import Zelmor.Widgets

// A button of the staff desk: "primary" (accent), "quiet" (hover fill) or "danger" (warning red). A disabled
// button does not react; none takes the focus from the text fields.
Rectangle {
    id: root
    property string label: ""
    property string tone: "quiet"
    property bool enabledNow: true
    signal activated()

    readonly property color red: "#FF6B7E"
    implicitWidth: text.implicitWidth + 28
    implicitHeight: 34
    radius: 10
    color: tone === "primary" ? (enabledNow ? ViewEnv.tokens.accent : ViewEnv.tokens.hover)
         : tone === "danger" ? Qt.alpha(red, 0.12) : ViewEnv.tokens.hover
    border.width: tone === "danger" ? 1 : 0
    border.color: Qt.alpha(red, 0.5)
    opacity: tone === "danger" && !enabledNow ? 0.6 : 1
    Text {
        id: text
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: root.tone === "primary" ? (root.enabledNow ? "white" : ViewEnv.tokens.dim)
             : root.tone === "danger" ? root.red
             : root.enabledNow ? ViewEnv.tokens.text : ViewEnv.tokens.dim
    }
    TapHandler { onTapped: if (root.enabledNow) root.activated() }
}
