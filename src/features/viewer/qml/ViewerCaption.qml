import QtQuick

// The message's text, author and time over the bottom of the page; it never takes the pointer.
Item {
    id: cap
    property bool shown: true
    property var item: ({})
    readonly property real bottomPad: item.isVideo ? 88 : 14
    height: column.implicitHeight + bottomPad + 24
    opacity: shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 180 } }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.6) }
        }
    }
    Column {
        id: column
        x: 20
        width: parent.width - 40
        y: cap.height - implicitHeight - cap.bottomPad
        spacing: 0
        Text {
            visible: (cap.item.caption || "").length > 0
            width: Math.min(620, parent.width)
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: cap.item.caption || ""
            textFormat: Text.PlainText
            color: "white"; font.pixelSize: 15; lineHeight: 1.35
            wrapMode: Text.Wrap; maximumLineCount: 4; elide: Text.ElideRight
            bottomPadding: 10
        }
        Text {
            visible: text.length > 0
            text: cap.item.author || ""
            textFormat: Text.PlainText
            color: "white"; font.pixelSize: 14; font.weight: Font.DemiBold
        }
        Text {
            textFormat: Text.PlainText
            objectName: "viewerWhen"
            visible: text.length > 0
            text: cap.item.when || ""
            color: Qt.rgba(1, 1, 1, 0.6); font.pixelSize: 12; topPadding: 2
        }
    }
}
