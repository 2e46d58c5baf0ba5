import QtQuick

// A plain panel of the narrow layout: fill, optional 1 px border, corner radius; no blur.
Rectangle {
    id: root
    default property alias content: body.data
    property color fill: "transparent"
    property color borderColor: "transparent"
    property real padding: 0

    implicitWidth: body.childrenRect.width + 2 * padding
    implicitHeight: body.childrenRect.height + 2 * padding
    color: fill
    border.width: borderColor.a > 0 ? 1 : 0
    border.color: borderColor
    clip: true

    Item {
        id: body
        anchors.fill: parent
        anchors.margins: root.padding
    }
}
