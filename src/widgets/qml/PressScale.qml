import QtQuick

// Shrinks its child about the centre while pressed; a tap runs the action.
Item {
    id: root
    default property alias content: body.data
    property real pressedScale: 0.97
    readonly property bool pressed: area.pressed
    signal tapped()

    implicitWidth: body.childrenRect.width
    implicitHeight: body.childrenRect.height

    Item {
        id: body
        anchors.fill: parent
        scale: root.pressed ? root.pressedScale : 1
        Behavior on scale { NumberAnimation { duration: 90 } }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: root.tapped()
    }
}
