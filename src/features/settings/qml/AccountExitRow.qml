import QtQuick
import Zelmor.Widgets

// A text row of the account pages that acts on a tap, in the given colour.
Item {
    id: root
    property string label: ""
    property color color: ViewEnv.tokens.text
    signal tapped()
    width: parent ? parent.width : 0
    implicitHeight: 44
    Text {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 14
        color: root.color
    }
    ControlArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        accessibleName: root.label
        onClicked: root.tapped()
    }
}
