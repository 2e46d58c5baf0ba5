import QtQuick
import Zelmor.Widgets

// The saved-messages tags of a message; a tap removes the tag.
Item {
    id: chips
    property var tags: []
    property bool alignEnd: false
    signal remove(string tag)

    readonly property real minimumWidth: 0
    implicitWidth: flow.implicitWidth
    implicitHeight: flow.implicitHeight + 5

    Flow {
        id: flow
        y: 5
        width: chips.width
        spacing: 5
        layoutDirection: chips.alignEnd ? Qt.RightToLeft : Qt.LeftToRight
        Repeater {
            model: chips.tags
            Rectangle {
                id: chip
                required property string modelData
                width: label.implicitWidth + 14
                height: label.implicitHeight + 6
                radius: 12
                color: ViewEnv.tokens.pillBg
                border.width: 1
                border.color: ViewEnv.tokens.border
                Text {
                    textFormat: Text.PlainText
                    id: label
                    anchors.centerIn: parent
                    text: chip.modelData
                    font: Style.ts(12)
                    color: ViewEnv.tokens.text
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: chips.remove(chip.modelData)
                }
            }
        }
    }
}
