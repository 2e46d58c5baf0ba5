import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Guilds

// One cell of the rail: the selection pill at its left edge, its face, and a count badge in the lower right
// corner (or the voice chip while the user talks in this guild).
Item {
    id: root
    default property alias face: holder.data
    property bool selected: false
    property bool hasUnread: false
    property color accent: ViewEnv.tokens.accent
    property int badge: 0
    property bool voiceLive: false
    readonly property bool hovered: area.containsMouse
    signal tapped()
    // A tab of the rail for screen readers and the keyboard: named by the view, selected while shown, a Tab stop
    // that Enter and Space open, arrows to the cells beside it.
    property string accessibleName: ""
    activeFocusOnTab: true
    Accessible.role: Accessible.PageTab
    Accessible.name: accessibleName
    Accessible.selected: selected
    Accessible.focusable: true
    Accessible.onPressAction: root.tapped()
    Keys.onReturnPressed: root.tapped()
    Keys.onEnterPressed: root.tapped()
    Keys.onSpacePressed: root.tapped()
    Keys.onDownPressed: nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
    Keys.onUpPressed: nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)

    height: 52
    Rectangle {
        objectName: "pill"
        x: 2
        width: 3
        radius: 2
        height: root.selected ? 32 : (root.hasUnread || root.hovered ? 8 : 0)
        y: (root.height - height) / 2
        color: root.selected ? root.accent : (root.hasUnread ? ViewEnv.tokens.text : ViewEnv.tokens.dim)
        Behavior on height { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
    }
    Item {
        id: holder
        anchors.centerIn: parent
        width: 44
        height: 44
    }
    Rectangle {
        objectName: "badge"
        visible: !root.voiceLive && root.badge > 0
        anchors.right: holder.right
        anchors.rightMargin: -4
        anchors.bottom: holder.bottom
        height: 17
        width: Math.max(17, label.implicitWidth + 8)
        radius: 8.5
        color: root.accent
        border.width: 2
        border.color: ViewEnv.tokens.panel
        Text {
            id: label
            anchors.centerIn: parent
            text: GuildLook.badgeText(root.badge)
            textFormat: Text.PlainText
            font: Style.ts(10, 700)
            color: "white"
        }
    }
    FocusRing { anchors.fill: holder; controlRadius: 14 }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
