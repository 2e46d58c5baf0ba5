import QtQuick

// A tap target filled with the pressed colour while pressed; centres its child only without padding.
Item {
    id: root
    default property alias content: body.data
    property color pressedColor: "transparent"
    property real radius: 0
    property real padding: -1
    readonly property bool pressed: area.pressed
    signal tapped()
    signal tapDown()
    signal longPressed()

    implicitWidth: body.childrenRect.width + 2 * Math.max(0, padding)
    implicitHeight: body.childrenRect.height + 2 * Math.max(0, padding)

    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: root.pressed ? root.pressedColor : "transparent"
        Behavior on color { ColorAnimation { duration: 110 } }
    }
    Item {
        id: body
        x: root.padding < 0 ? (root.width - childrenRect.width) / 2 : root.padding
        y: root.padding < 0 ? (root.height - childrenRect.height) / 2 : root.padding
        width: root.padding < 0 ? childrenRect.width : root.width - 2 * root.padding
        height: root.padding < 0 ? childrenRect.height : root.height - 2 * root.padding
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onPressed: root.tapDown()
        onClicked: root.tapped()
        onPressAndHold: root.longPressed()
    }
}
