import QtQuick
import Zelmor.Widgets

// A text button of the appearance page: a bordered card with a short label.
Rectangle {
    id: root
    property string label: ""
    signal tapped()
    width: text.implicitWidth + 28
    height: 34
    radius: 10
    color: ViewEnv.tokens.cardBg
    border.width: 1
    border.color: ViewEnv.tokens.border
    Text {
        id: text
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        font: Style.ts(13, 600)
        color: ViewEnv.tokens.text
    }
    ControlArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        accessibleName: root.label
        onClicked: root.tapped()
    }
}
