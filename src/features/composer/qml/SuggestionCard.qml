import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Composer

// The frame of a post suggestion dialog: a dark layer over the window (a tap on it closes) and the card
// centred on it, with the title, a close button and the content below.
Item {
    id: root
    property string title
    default property alias content: body.data
    // The label colour of the accent buttons for the current accent.
    readonly property color accentLabel: tone.labelOn(ViewEnv.tokens.accent)
    signal closeRequested()

    SuggestionReviewModel {
        id: tone
    }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.4)
        InputSink {
            screen: root
            onClicked: root.closeRequested()
        }
    }
    Rectangle {
        id: card
        objectName: "suggestionCard"
        anchors.centerIn: parent
        width: Math.min(460, root.width - 32)
        height: Math.min(560, root.height - 32, column.implicitHeight + 32)
        radius: 20
        color: ViewEnv.tokens.panelStrong
        border.color: ViewEnv.tokens.border
        clip: true
        // Presses on the card stay on the card.
        MouseArea {
            anchors.fill: parent
        }
        Column {
            id: column
            x: 16
            y: 16
            width: card.width - 32
            spacing: 12
            Item {
                width: parent.width
                height: 30
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 40
                    text: root.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: ViewEnv.tokens.text
                    font: Style.ts(15, 700)
                }
                HoverButton {
                    objectName: "suggestionClose"
                    anchors.right: parent.right
                    width: 30
                    height: 30
                    radius: 15
                    hoverColor: ViewEnv.tokens.hover
                    onTapped: root.closeRequested()
                    Text {
                        text: "✕"
                        color: ViewEnv.tokens.dim
                        font: Style.ts(15)
                    }
                }
            }
            Item {
                id: body
                width: parent.width
                height: childrenRect.height
            }
        }
    }
}
