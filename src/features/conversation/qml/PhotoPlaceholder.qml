import QtQuick
import Zelmor.Widgets

// Stands for the photo of a message whose files are not there.
Rectangle {
    objectName: "photoPlaceholder"
    implicitWidth: 300
    implicitHeight: 185
    radius: 15
    color: ViewEnv.tokens.cardBg
    SvgIcon {
        anchors.centerIn: parent
        width: 34
        height: 34
        size: 34
        strokeWidth: 1.5
        color: ViewEnv.tokens.faint
        path: "M4 5h16a1 1 0 0 1 1 1v12a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1V6a1 1 0 0 1 1-1ZM3 16l5-5 4 4 3-3 6 6M15.5 9.5h.01"
    }
}
