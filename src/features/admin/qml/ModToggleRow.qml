import QtQuick
import Zelmor.Widgets

// A labelled on/off row; a tap anywhere reports the opposite value, and the caller stores it.
Item {
    id: root
    property string label: ""
    property bool value: false
    signal changed(bool value)

    implicitWidth: 320
    implicitHeight: Math.max(46, labelText.implicitHeight + 20)

    Text {
        id: labelText
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - track.width - 12
        text: root.label
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: Style.ts(14)
        color: ViewEnv.tokens.text
    }
    Rectangle {
        id: track
        objectName: "toggleTrack"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 23
        radius: height / 2
        color: root.value ? ViewEnv.tokens.online : ViewEnv.tokens.border
        Behavior on color { ColorAnimation { duration: 150 } }
        Rectangle {
            width: 17
            height: 17
            radius: width / 2
            y: 3
            x: root.value ? track.width - width - 3 : 3
            color: "white"
            Behavior on x { NumberAnimation { duration: 150 } }
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: ViewEnv.tokens.border
    }
    MouseArea { anchors.fill: parent; onClicked: root.changed(!root.value) }
}
