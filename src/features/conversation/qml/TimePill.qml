import QtQuick
import Zelmor.Widgets

// The time (and edit mark) over the corner of a media-only message, with the read marks of an outgoing one.
Rectangle {
    id: pill
    property string text
    property int readMark: 0

    objectName: "timePill"
    implicitWidth: row.implicitWidth + 14
    implicitHeight: row.implicitHeight + 6
    radius: 11
    color: "#66000000"
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.text
            textFormat: Text.PlainText
            font: Style.ts(10.5)
            color: "white"
        }
        Loader {
            active: pill.readMark > 0
            visible: active
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: SvgIcon {
                width: 14
                height: 14
                size: 14
                strokeWidth: 2
                color: pill.readMark === 3 ? "#FF6B7E" : "white"
                path: pill.readMark === 4 ? "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18zM12 7v5l3 2"
                    : pill.readMark === 3 ? "M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18zM12 8v5M12 16.5v.01"
                    : pill.readMark === 2 ? "M2.5 13.5l4 4L15 9M9.5 17.5l2 2L22 9" : "M20 6 9 17l-5-5"
            }
        }
    }
}
