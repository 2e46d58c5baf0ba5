import QtQuick
import Zelmor.Widgets

// A bar over the composer's field: an accent stripe, a title, one body line and a close cross.
Item {
    id: root
    property string title: ""
    property string body: ""
    signal closed()
    signal tapped()

    implicitHeight: 42
    // For screen readers a button read as its title and line (a tap jumps to the quoted message).
    Accessible.role: Accessible.Button
    Accessible.name: title + ", " + body
    Accessible.onPressAction: root.tapped()

    TapHandler {
        onTapped: root.tapped()
    }
    Rectangle {
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 2
        height: 30
        radius: 1
        color: ViewEnv.tokens.accent
    }
    Column {
        x: 26
        width: root.width - x - 40
        anchors.verticalCenter: parent.verticalCenter
        Text {
            objectName: "barTitle"
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: ViewEnv.tokens.accentText
            font: Style.ts(12.5, 700)
        }
        Text {
            objectName: "barBody"
            width: parent.width
            text: root.body
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: ViewEnv.tokens.dim
            font: Style.ts(12.5)
        }
    }
    HoverButton {
        objectName: "barClose"
        accessibleName: ViewEnv.tr("Закрыть", ViewEnv.localeRev)
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 26
        height: 26
        radius: 13
        hoverColor: ViewEnv.tokens.hover
        onTapped: root.closed()
        Text {
            text: "×"
            color: ViewEnv.tokens.dim
            font: Style.ts(18)
        }
    }
}
