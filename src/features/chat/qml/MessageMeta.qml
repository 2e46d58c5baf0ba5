import QtQuick
import Zelmor.Widgets
import Zelmor.Features.Chat

// Signature, time and edit mark, then the read marks of an outgoing message.
Row {
    id: meta
    required property MessageRowView view
    property color color: "white"
    spacing: 3

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: meta.view.metaText
        font: Style.ts(10.5)
        color: meta.color
    }
    SvgIcon {
        objectName: meta.view.readMark === 2 ? "readChecks" : "sentCheck"
        visible: meta.view.readMark > 0
        anchors.verticalCenter: parent.verticalCenter
        width: 15
        height: 15
        size: 15
        strokeWidth: 2
        color: "#D9FFFFFF"
        path: meta.view.readMark === 2 ? "M2.5 13.5l4 4L15 9M9.5 17.5l2 2L22 9" : "M20 6 9 17l-5-5"
    }
}
