import QtQuick
import Zelmor.Widgets

// The live preview: two sample bubbles on the wallpaper's base gradient, in the current accent and font size.
Rectangle {
    id: root
    readonly property real textSize: 14 * ViewEnv.tokens.fontScale

    height: bubbles.height + 32
    radius: 18
    color: "transparent"
    border.width: 1
    border.color: ViewEnv.tokens.border
    GradientFill {
        anchors.fill: parent
        anchors.margins: 1
        wallpaper: true
        tokens: ViewEnv.tokens
        radius: 17
    }
    Column {
        id: bubbles
        x: 14
        y: 16
        width: parent.width - 28
        spacing: 8
        MobileAppearanceBubble {
            objectName: "previewIncoming"
            text: ViewEnv.tr("Привет! Как тебе тема? ✨", ViewEnv.localeRev)
            textSize: root.textSize
            fill: ViewEnv.tokens.bubbleIn
            textColor: ViewEnv.tokens.text
            bordered: true
            maxWidth: Math.min(240, parent.width)
        }
        MobileAppearanceBubble {
            objectName: "previewOutgoing"
            anchors.right: parent.right
            text: ViewEnv.tr("Меняется прямо здесь 💜", ViewEnv.localeRev)
            textSize: root.textSize
            fill: ViewEnv.tokens.accent
            textColor: "white"
            outgoing: true
            maxWidth: Math.min(240, parent.width)
        }
    }
}
