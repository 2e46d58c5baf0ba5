import QtQuick

// A small text button of the microphone error banner: filled (dark, bordered, light text) or plain (grey).
Rectangle {
    id: root
    property string label: ""
    property bool filled: false
    signal tapped()

    width: text.implicitWidth + 20
    height: 26
    radius: 8
    color: root.filled ? "#1B1B22" : "transparent"
    border.width: root.filled ? 1 : 0
    border.color: "#3A3A46"

    Text {
        id: text
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: root.label
        color: root.filled ? "#F2F2F5" : "#9A9AA8"
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
