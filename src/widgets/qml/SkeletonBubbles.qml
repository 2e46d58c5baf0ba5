import QtQuick
import Zelmor.Widgets

// A history while it loads: seven placeholder bubbles, incoming on the left and outgoing on the right, 5 px
// above and below each, anchored at the bottom of the padded area and cut off at its top when it is lower
// than they are; they pulse together.
Item {
    id: root
    property real leftPadding: 0
    property real rightPadding: 0
    property real topPadding: 0
    property real bottomPadding: 0

    Item {
        x: root.leftPadding
        y: root.topPadding
        width: Math.max(0, root.width - root.leftPadding - root.rightPadding)
        height: Math.max(0, root.height - root.topPadding - root.bottomPadding)
        clip: true
        Column {
            id: column
            width: parent.width
            y: parent.height - height
            SequentialAnimation on opacity {
                loops: Animation.Infinite
                running: root.visible && root.Window.visibility !== Window.Minimized && root.Window.visibility !== Window.Hidden
                NumberAnimation { from: 1.0; to: 0.55; duration: 1100; easing.type: Easing.InOutQuad }
                NumberAnimation { from: 0.55; to: 1.0; duration: 1100; easing.type: Easing.InOutQuad }
            }
            Repeater {
                model: Effects.skeletonBubbles()
                delegate: Item {
                    required property var modelData
                    width: column.width
                    height: modelData.height + 10
                    SkeletonBox {
                        objectName: "skeletonBubble"
                        x: parent.modelData.out ? parent.width - width : 0
                        y: 5
                        width: parent.modelData.width
                        height: parent.modelData.height
                        radius: 16
                    }
                }
            }
        }
    }
}
