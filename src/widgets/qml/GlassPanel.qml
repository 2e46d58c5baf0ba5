import QtQuick

// A rounded panel with a 1 px border; its content is clipped to the rounded shape.
Item {
    id: root
    default property alias content: body.data
    property color fill: "transparent"
    property real radius: 0
    property color borderColor: "transparent"
    property bool shadow: false
    property real padding: 0
    property real leftPadding: padding
    property real rightPadding: padding
    property real topPadding: padding
    property real bottomPadding: padding

    implicitWidth: body.childrenRect.width + leftPadding + rightPadding
    implicitHeight: body.childrenRect.height + topPadding + bottomPadding

    Rectangle {
        visible: root.shadow
        anchors.fill: parent
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        radius: root.radius
        color: "#26000000"
    }
    Rectangle {
        id: plate
        anchors.fill: parent
        radius: root.radius
        color: root.fill
        border.width: 1
        border.color: root.borderColor
        clip: true
        Item {
            id: body
            anchors.fill: parent
            anchors.leftMargin: root.leftPadding
            anchors.rightMargin: root.rightPadding
            anchors.topMargin: root.topPadding
            anchors.bottomMargin: root.bottomPadding
        }
    }
}
