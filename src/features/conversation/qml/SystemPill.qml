import QtQuick
import Zelmor.Widgets

// A group event in the middle of the history: a pill with its sentence. The padded area takes every hit: a
// tap opens the actor, the secondary button and a long press open the message menu.
Item {
    id: pill
    property string text
    property int index: -1
    signal open()
    signal menu(real x, real y)

    // The marker the context-menu layer finds under a right click.
    readonly property string ctxKind: "msg"
    readonly property int ctxIndex: index
    readonly property bool ctxMine: false

    objectName: "systemPill"
    implicitWidth: box.width + 24
    implicitHeight: box.height + 10

    Rectangle {
        id: box
        anchors.centerIn: parent
        width: Math.min(label.implicitWidth + 24, pill.width - 24)
        height: label.implicitHeight + 10
        radius: 12
        color: Qt.rgba(ViewEnv.tokens.panelStrong.r, ViewEnv.tokens.panelStrong.g, ViewEnv.tokens.panelStrong.b,
                       0.6 * ViewEnv.tokens.panelStrong.a)
        Text {
            id: label
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 24)
            text: pill.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Style.ts(12, 500)
            color: ViewEnv.tokens.dim
        }
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: ev => {
            if (ev.buttons === Qt.RightButton) {
                const p = mapToItem(null, ev.x, ev.y)
                pill.menu(p.x, p.y)
            }
        }
        onPressAndHold: ev => {
            if (ev.button === Qt.LeftButton) {
                const p = mapToItem(null, ev.x, ev.y)
                pill.menu(p.x, p.y)
            }
        }
        onClicked: ev => {
            if (ev.button === Qt.LeftButton)
                pill.open()
        }
    }
}
