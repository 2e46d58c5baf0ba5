import QtQuick
import Zelmor.Widgets

// Who reacted with one emoji.
Item {
    id: card
    property string title: ""
    property var names: []

    objectName: "reactorsCard"

    Rectangle {
        anchors.fill: parent
        color: "#88000000"
        MouseArea {
            anchors.fill: parent
            onClicked: RootLayer.remove(card)
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: Math.min(280, card.width - 48)
        height: column.implicitHeight + 30
        radius: 16
        color: ViewEnv.tokens.panelStrong
        border.width: 1
        border.color: ViewEnv.tokens.border
        MouseArea {
            anchors.fill: parent
        }
        Column {
            id: column
            x: 16
            y: 14
            width: parent.width - 32
            Text {
                textFormat: Text.PlainText
                text: card.title
                font: Style.ts(16, 600)
                color: ViewEnv.tokens.text
                bottomPadding: 10
            }
            Repeater {
                model: card.names
                Text {
                    textFormat: Text.PlainText
                    required property string modelData
                    width: column.width
                    text: modelData
                    font: Style.ts(15)
                    color: ViewEnv.tokens.text
                    bottomPadding: 6
                    elide: Text.ElideRight
                }
            }
            Text {
                textFormat: Text.PlainText
                visible: card.names.length === 0
                text: ViewEnv.tr("Пока без имён", ViewEnv.localeRev)
                font: Style.ts(14)
                color: ViewEnv.tokens.dim
            }
        }
    }
}
