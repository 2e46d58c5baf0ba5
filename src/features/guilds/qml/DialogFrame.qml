import QtQuick
import Zelmor.Widgets

// A centred glass panel over a scrim; a tap on the scrim dismisses it. Children stack in a column.
Rectangle {
    id: root
    default property alias content: column.data
    property real panelWidth: 380
    readonly property real contentWidth: panelWidth - 48
    signal dismissed()
    color: ViewEnv.tokens.scrim
    InputSink { onClicked: root.dismissed() }
    GlassPanel {
        anchors.centerIn: parent
        width: root.panelWidth
        height: column.implicitHeight + 48
        fill: ViewEnv.tokens.panelStrong
        borderColor: ViewEnv.tokens.border
        radius: 20
        MouseArea { anchors.fill: parent }
        Column {
            id: column
            x: 24
            y: 24
            width: root.contentWidth
            spacing: 12
        }
    }
}
