import QtQuick

// The view of the window facility's test kind.
Rectangle {
    property string label: ""
    color: "#202030"
    Text {
        anchors.centerIn: parent
        text: parent.label
        textFormat: Text.PlainText
        color: "white"
    }
}
