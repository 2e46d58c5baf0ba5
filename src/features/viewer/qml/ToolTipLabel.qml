import QtQuick

// The small label a hovered button shows under itself.
Rectangle {
    id: tip
    property alias text: label.text
    property bool shown: false
    visible: shown && text.length > 0
    anchors.top: parent.bottom
    anchors.topMargin: 6
    anchors.horizontalCenter: parent.horizontalCenter
    width: label.implicitWidth + 12
    height: label.implicitHeight + 6
    radius: 6
    color: Qt.rgba(0, 0, 0, 0.8)
    z: 10
    Text { id: label; anchors.centerIn: parent; color: "white"; font.pixelSize: 11; textFormat: Text.PlainText }
}
