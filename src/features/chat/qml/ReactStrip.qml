import QtQuick
import Zelmor.Widgets

// The quick-reaction strip over the message menu: six reactions and a chevron that unfolds all 54 into a
// scrolling grid. The user's own reaction is marked.
Rectangle {
    id: strip
    property var reactions: []
    property bool expanded: false
    signal toggle
    signal picked(string emoji)

    objectName: "reactStrip"
    width: expanded ? 264 : row.width + 12
    height: expanded ? Math.min(grid.height, 176) + 26 + 12 : 46
    radius: expanded ? 18 : 23
    color: ViewEnv.tokens.panelStrong
    border.color: ViewEnv.tokens.border

    Row {
        id: row
        visible: !strip.expanded
        x: 6
        y: 6
        Repeater {
            model: strip.expanded ? [] : strip.reactions
            delegate: ReactEmoji {
                required property var modelData
                emoji: modelData.emoji
                chosen: modelData.chosen
                size: 34
                onTapped: strip.picked(modelData.emoji)
            }
        }
        Item {
            objectName: "reactExpand"
            width: 28
            height: 34
            SvgIcon {
                anchors.centerIn: parent
                width: 16
                height: 16
                size: 16
                path: "M6 9l6 6 6-6"
                color: ViewEnv.tokens.dim
                strokeWidth: 1.8
            }
            ControlArea {
                anchors.fill: parent
                accessibleName: ViewEnv.tr("Реакции", ViewEnv.localeRev)
                cursorShape: Qt.PointingHandCursor
                onClicked: strip.toggle()
            }
        }
    }
    Flickable {
        visible: strip.expanded
        x: 6
        y: 6
        width: parent.width - 12
        height: Math.min(grid.height, 176)
        contentHeight: grid.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Grid {
            id: grid
            columns: 6
            Repeater {
                model: strip.expanded ? strip.reactions : []
                delegate: ReactEmoji {
                    required property var modelData
                    emoji: modelData.emoji
                    chosen: modelData.chosen
                    size: 41
                    onTapped: strip.picked(modelData.emoji)
                }
            }
        }
    }
    Item {
        objectName: "reactCollapse"
        visible: strip.expanded
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 6
        width: parent.width
        height: 26
        SvgIcon {
            anchors.centerIn: parent
            width: 16
            height: 16
            size: 16
            path: "M18 15l-6-6-6 6"
            color: ViewEnv.tokens.dim
            strokeWidth: 1.8
        }
        ControlArea {
            anchors.fill: parent
            accessibleName: ViewEnv.tr("Реакции", ViewEnv.localeRev)
            cursorShape: Qt.PointingHandCursor
            onClicked: strip.toggle()
        }
    }
}
