import QtQuick
import Zelmor.Widgets

// A label in the accent text colour that acts as a link; compact is the bare text for other layouts.
Item {
    id: root
    property string label: ""
    property bool compact: false
    signal tapped()
    width: compact ? text.implicitWidth : (parent ? parent.width : 0)
    implicitHeight: text.implicitHeight + (compact ? 0 : 28)
    Text {
        id: text
        anchors.verticalCenter: parent.verticalCenter
        width: root.compact ? implicitWidth : parent.width
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 14
        color: ViewEnv.tokens.accentText
    }
    ControlArea {
        anchors.fill: root.compact ? text : parent
        accessibleName: root.label
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
