import QtQuick
import Zelmor.Widgets

// A fixed-size tap target with a hover fill and a tooltip; its children are centred in it.
Item {
    id: box
    default property alias content: body.data
    property color fill: "transparent"
    property color hoverFill: "transparent"
    property real radius: 0
    property string tip
    readonly property bool hovered: area.containsMouse
    signal tapped()
    Rectangle { anchors.fill: parent; radius: box.radius; color: box.fill }
    Rectangle { anchors.fill: parent; radius: box.radius; color: box.hovered ? box.hoverFill : "transparent" }
    Item {
        id: body
        width: childrenRect.width
        height: childrenRect.height
        x: (box.width - width) / 2
        y: (box.height - height) / 2
    }
    ControlArea {
        accessibleName: box.tip
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: box.tapped()
    }
    ToolTipLabel { text: box.tip; shown: box.hovered }
}
