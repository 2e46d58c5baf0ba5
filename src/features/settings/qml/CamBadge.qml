import QtQuick
import Zelmor.Widgets

// The camera button on the own photos: an accent circle with a white camera.
Rectangle {
    id: root
    property string accessibleName: ViewEnv.tr("Фото профиля", ViewEnv.localeRev)
    signal tapped()
    width: 28
    height: 28
    radius: 14
    color: ViewEnv.tokens.accent
    border.width: 2
    border.color: ViewEnv.tokens.panelStrong
    SvgIcon {
        anchors.centerIn: parent
        width: 14
        height: 14
        path: "M23 19a2 2 0 0 1-2 2H3a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h4l2-3h6l2 3h4a2 2 0 0 1 2 2ZM12 17a4 4 0 1 0 0-8 4 4 0 0 0 0 8Z"
        color: "white"
        strokeWidth: 1.8
    }
    ControlArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        accessibleName: root.accessibleName
        onClicked: root.tapped()
    }
}
