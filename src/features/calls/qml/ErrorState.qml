import QtQuick
import Zelmor.Widgets

// Instead of the whole call when the room cannot run: the reason and "Закрыть".
Rectangle {
    id: root
    property string message: ""
    signal close()
    color: "#0B0B10"

    Column {
        anchors.centerIn: parent
        width: parent.width - 80
        spacing: 0
        SvgIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 34
            width: 34
            height: 34
            viewBox: "0 0 24 24"
            strokeWidth: 1.6
            color: "#9A9AA8"
            path: "M5 4h4l2 5-2.5 1.5a11 11 0 0 0 5 5L15 13l5 2v4a2 2 0 0 1-2 2A16 16 0 0 1 3 6a2 2 0 0 1 2-2"
        }
        Item { width: 1; height: 14 }
        Text {
            objectName: "errorMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: root.message !== "" ? root.message : ViewEnv.tr("Звонок недоступен", ViewEnv.localeRev)
            color: "#E8E8EE"
            font.pixelSize: 14
        }
        Item { width: 1; height: 18 }
        Rectangle {
            objectName: "errorClose"
            anchors.horizontalCenter: parent.horizontalCenter
            width: closeText.implicitWidth + 32
            height: 34
            radius: 10
            color: closeArea.containsMouse ? "#1B1B22" : "transparent"
            border.width: 1
            border.color: "#3A3A46"
            Text {
                id: closeText
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                color: "#F2F2F5"
                font.pixelSize: 13
            }
            ControlArea {
                accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
                id: closeArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.close()
            }
        }
    }
}
