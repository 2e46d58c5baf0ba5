import QtQuick

// The framed card of the authenticator screen: 920 × 660 at most, radius 28, dark fill and a faint white
// border; the child is clipped to the rounded corners.
Rectangle {
    id: root
    default property alias content: body.data
    implicitWidth: 920
    implicitHeight: 660
    radius: 28
    color: "#140E22"
    border.width: 1
    border.color: "#1AFFFFFF"
    clip: true
    Item {
        id: body
        anchors.fill: parent
    }
}
