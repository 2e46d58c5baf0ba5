import QtQuick
import Zelmor.Widgets

// A card message (a shared location, contact or the like): its glyph on the tinted square, title and
// subtitle. No text or meta row goes with it.
Row {
    id: card
    property string icon
    property string title
    property string sub
    property string tint
    property color bodyColor: ViewEnv.tokens.text
    property color metaColor: ViewEnv.tokens.faint

    objectName: "attachCard"
    spacing: 11

    GradientFill {
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 44
        radius: 12
        css: card.tint
        SvgIcon {
            anchors.centerIn: parent
            width: 22
            height: 22
            size: 22
            strokeWidth: 1.7
            color: "white"
            path: card.icon
        }
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(200, Math.max(titleText.implicitWidth, subText.implicitWidth))
        spacing: 2
        Text {
            id: titleText
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            font: Style.ts(13.5, 600)
            color: card.bodyColor
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            id: subText
            width: parent.width
            text: card.sub
            textFormat: Text.PlainText
            font: Style.ts(11.5)
            color: card.metaColor
            elide: Text.ElideRight
        }
    }
}
