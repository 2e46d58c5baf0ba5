import QtQuick
import Zelmor.Widgets

// A label with an optional value at the right end; the whole row is one tap target.
Item {
    id: root
    property string label: ""
    property string value: ""
    signal tapped()
    width: parent ? parent.width : 0
    implicitHeight: text.implicitHeight + 28
    Text {
        id: text
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - (valueText.visible ? valueText.implicitWidth + 12 : 0)
        text: root.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 15
        color: ViewEnv.tokens.text
    }
    Text {
        id: valueText
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: root.value !== ""
        text: root.value
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: ViewEnv.tokens.accentText
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: ViewEnv.tokens.border
    }
    ControlArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
