import QtQuick
import Zelmor.Widgets

// The first line of every section: its title in large type.
Item {
    property string title: ""
    width: parent ? parent.width : 0
    implicitHeight: label.implicitHeight + 22
    Text {
        id: label
        width: parent.width
        text: parent.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 24
        color: ViewEnv.tokens.text
    }
}
