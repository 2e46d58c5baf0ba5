import QtQuick
import Zelmor.Widgets

// The permanent-ban screen: a padlock card with no way forward.
Item {
    id: root
    Rectangle {
        anchors.centerIn: parent
        width: Math.min(root.width - 48, 420)
        height: column.implicitHeight + 64
        radius: 24
        color: "#0FFFFFFF"
        border.width: 1
        border.color: "#24FFFFFF"
        Column {
            id: column
            anchors.centerIn: parent
            width: parent.width - 64
            spacing: 16
            GradientFill {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 72
                height: 72
                radius: 36
                css: "linear-gradient(135deg,#9D5CFF,#5C3CD0)"
                SvgIcon {
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    size: 32
                    path: "M7 11V7a5 5 0 0 1 10 0v4M6 11h12a1 1 0 0 1 1 1v9a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1v-9a1 1 0 0 1 1-1z"
                    color: "white"
                    strokeWidth: 1.8
                }
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Zelmor Chat"
                color: "#B9A4FF"
                font: Style.ts(12, 600, 2)
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: ViewEnv.tr("Ваши профили навсегда были заблокированы в системе Zelmor Chat", ViewEnv.localeRev)
                color: "white"
                font: Style.ts(22, 700)
            }
        }
    }
}
