import QtQuick
import Zelmor.Widgets

// The message menu's saved-message tags: a tap tags the message (or tells why it cannot be tagged yet).
Flow {
    id: strip
    property var tags: []
    signal picked(string emoji)

    spacing: 6
    padding: 4
    Repeater {
        model: strip.tags
        delegate: Rectangle {
            required property string modelData
            objectName: "tag_" + modelData
            width: 38
            height: 38
            radius: 10
            color: tagArea.containsMouse ? ViewEnv.tokens.hover : "transparent"
            Text {
                anchors.centerIn: parent
                text: parent.modelData
                textFormat: Text.PlainText
                font.pixelSize: 19
            }
            MouseArea {
                id: tagArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: strip.picked(parent.modelData)
            }
        }
    }
}
