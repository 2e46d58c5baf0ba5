import QtQuick

// The logo on the dark page until the session status is known.
Rectangle {
    color: "#08080C"
    Image {
        anchors.centerIn: parent
        width: 96
        height: 96
        sourceSize: Qt.size(192, 192)
        source: "qrc:/assets/brand/logo.png"
        smooth: true
    }
}
