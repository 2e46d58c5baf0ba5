import QtQuick
import Zelmor.Widgets

// The reaction chips under a bubble, wrapping at the bubble's width.
Item {
    id: chips
    property var reactions: []
    property bool alignEnd: false
    signal toggle(string emoji)
    signal hold(int index, Item item)

    readonly property real minimumWidth: flow.widest
    implicitWidth: flow.lineWidth
    implicitHeight: flow.implicitHeight + 5

    Flow {
        id: flow
        property real widest: 0
        property real lineWidth: 0
        y: 5
        width: chips.width
        spacing: 5
        layoutDirection: chips.alignEnd ? Qt.RightToLeft : Qt.LeftToRight
        onPositioningComplete: {
            let wide = 0
            let sum = 0
            for (let i = 0; i < children.length; ++i) {
                const c = children[i]
                if (c.width === undefined || !c.visible || c.chip !== true)
                    continue
                wide = Math.max(wide, c.width)
                sum += c.width + (sum > 0 ? spacing : 0)
            }
            widest = wide
            lineWidth = sum
        }
        Repeater {
            model: chips.reactions
            Rectangle {
                id: chip
                required property var modelData
                required property int index
                readonly property bool chip: true
                objectName: "reaction_" + modelData.e
                width: content.implicitWidth + 18
                height: content.implicitHeight + 6
                radius: 12
                color: modelData.me ? ViewEnv.tokens.accentSoft : ViewEnv.tokens.bubbleIn
                border.width: 1
                border.color: modelData.me ? ViewEnv.tokens.accentBord : ViewEnv.tokens.border
                Row {
                    id: content
                    anchors.centerIn: parent
                    spacing: 4
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData.e
                        font: Style.ts(12)
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: chip.modelData.n
                        font.family: "Inter"
                        font.pixelSize: 11
                        font.weight: 700
                        color: chip.modelData.me ? ViewEnv.tokens.accentText : ViewEnv.tokens.dim
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: chips.toggle(chip.modelData.e)
                    onPressAndHold: chips.hold(chip.index, chip)
                }
            }
        }
    }
}
