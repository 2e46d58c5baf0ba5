import QtQuick

// Rows of placeholders that pulse together (one animation for the whole list).
Column {
    id: root
    property int count: 8
    property real avatar: 48

    SequentialAnimation on opacity {
        loops: Animation.Infinite
        running: root.visible && root.Window.visibility !== Window.Minimized && root.Window.visibility !== Window.Hidden
        NumberAnimation { from: 1.0; to: 0.55; duration: 1100; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 0.55; to: 1.0; duration: 1100; easing.type: Easing.InOutQuad }
    }
    Repeater {
        model: root.count
        SkeletonChatRow { avatar: root.avatar }
    }
}
