import QtQuick

// A chat-list row while the list loads: a circle and two bars.
Item {
    id: root
    property real avatar: 48
    implicitHeight: avatar + 18
    implicitWidth: 12 + avatar + 12 + 210 + 12

    SkeletonBox {
        x: 12
        y: 9
        width: root.avatar
        height: root.avatar
        radius: root.avatar / 2
    }
    Column {
        x: 12 + root.avatar + 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        SkeletonBox { width: 140; height: 13; radius: 6 }
        SkeletonBox { width: 210; height: 11; radius: 6 }
    }
}
